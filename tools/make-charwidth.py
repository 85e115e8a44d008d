#!/usr/bin/env python3
"""Writes the tables of check/charwidth.cpp from Python's Unicode database:
the code points from U+0300 on that take no column (categories Mn, Me and
Cf, and the Hangul medial vowels and final consonants U+1160 to U+11FF) and
those that take two (East_Asian_Width W or F, and every code point of the
planes of ideographs, 20000h to 3FFFDh). Unassigned code points are left
out, so a range runs on across them.
    python3 tools/make-charwidth.py > /tmp/tables.inc
"""
import unicodedata


def width(cp):
    c = chr(cp)
    cat = unicodedata.category(c)
    if 0x20000 <= cp <= 0x3FFFD:
        return 2
    if cat == 'Cn':
        return None
    if cat in ('Mn', 'Me', 'Cf') or 0x1160 <= cp <= 0x11FF:
        return 0
    if unicodedata.east_asian_width(c) in ('W', 'F'):
        return 2
    return 1


def ranges(wanted):
    out, start, last = [], None, None
    for cp in range(0x300, 0x110000):
        w = width(cp)
        if w is None:
            continue
        if w == wanted:
            if start is None:
                start = cp
            last = cp
        elif start is not None:
            out.append((start, last))
            start = None
    if start is not None:
        out.append((start, last))
    return out


def table(name, rs):
    text = "inline constexpr std::array<CodeRange, %d> %s = {{\n" % (len(rs), name)
    line = "   "
    for a, b in rs:
        item = " {0x%X, 0x%X}," % (a, b)
        if len(line) + len(item) > 96:
            text += line + "\n"
            line = "   "
        line += item
    return text + line + "\n}};\n"


print("// Unicode %s" % unicodedata.unidata_version)
print(table("ZeroWidth", ranges(0)))
print(table("DoubleWidth", ranges(2)))
