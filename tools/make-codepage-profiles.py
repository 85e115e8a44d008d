#!/usr/bin/python3
"""Makes engine/codepage_profiles.inc: the code pages the text's kind can name,
each byte decoded through glibc's own iconv tables, and the letter profile of
each language, counted in the translated messages of the programs Debian
ships (the gettext catalogues under /usr/share/locale, read with msgunfmt).

    python3 tools/make-codepage-profiles.py > engine/codepage_profiles.inc
    python3 tools/make-codepage-profiles.py --check engine/codepage_profiles.inc

With --check it remakes the table and compares it with the one given: exit
0 when they are the same byte for byte, 1 when not, and 77 (a skip to ctest)
where this system lacks a catalogue the table names or holds another size
of it, so that the same table cannot be made here.

The output depends on nothing but the catalogues named in DOMAINS (those that
exist for a language, in that order, up to TextPerLanguage characters of
translated text) and glibc's tables, so that running it again on the same
system makes the table byte for byte. The header of the table names every
catalogue read and its size.
"""

import ctypes
import ctypes.util
import io
import math
import os
import subprocess
import sys

# The iconv names, as `iconv -f NAME` takes them, and what each is for.
PAGES = [
    ("ISO-8859-1", "western european"),
    ("ISO-8859-2", "central european"),
    ("ISO-8859-5", "cyrillic"),
    ("ISO-8859-15", "western european"),
    ("WINDOWS-1250", "central european"),
    ("WINDOWS-1251", "cyrillic"),
    ("WINDOWS-1252", "western european"),
    ("CP437", "western european (DOS)"),
    ("CP850", "western european (DOS)"),
    ("CP852", "central european (DOS)"),
    ("CP865", "nordic (DOS)"),
    ("CP866", "cyrillic (DOS)"),
    ("KOI8-R", "russian"),
    ("MACINTOSH", "western european (Mac)"),
]

LANGUAGES = [
    ("de", "western european"), ("fr", "western european"), ("es", "western european"),
    ("pt", "western european"), ("it", "western european"), ("nl", "western european"),
    ("ca", "western european"), ("da", "nordic"), ("nb", "nordic"), ("sv", "nordic"),
    ("fi", "nordic"), ("is", "nordic"), ("et", "nordic"),
    ("pl", "central european"), ("cs", "central european"), ("sk", "central european"),
    ("hu", "central european"), ("sl", "central european"), ("hr", "central european"),
    ("ro", "central european"),
    ("ru", "cyrillic"), ("uk", "cyrillic"), ("bg", "cyrillic"), ("sr", "cyrillic"),
    ("be", "cyrillic"), ("mk", "cyrillic"),
]

# The catalogues of programs of a Debian base system, in the order read.
DOMAINS = [
    "coreutils", "libc", "tar", "grep", "sed", "bash", "findutils", "diffutils",
    "dpkg", "apt", "gettext-tools", "wget", "make", "shadow", "man-db", "xz",
    "psmisc", "procps-ng", "Linux-PAM", "adduser", "gnupg2", "glib20", "gtk20",
    "systemd", "iso_3166-1", "iso_639-2",
]

LOCALE_DIR = "/usr/share/locale"
TextPerLanguage = 1500000   # characters of translated text, at most
# A letter never seen in any language's text counts as this share of one.
UnseenShare = 0.5
Backoff = 500
# A page serves a language when it holds this share of the language's
# letters beyond ASCII (letters alone: not its quotes and dashes).
ServedShare = 0.95
LogUnit = 1000              # the log-likelihoods in thousandths of a nat


def fail(message):
    sys.stderr.write("make-codepage-profiles: %s\n" % message)
    sys.exit(1)


# glibc's iconv, called directly: every byte of every page, without a process each.
libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def decode_byte(page, value):
    """The code point glibc decodes the byte to, or None where it refuses it."""
    cd = libc.iconv_open(b"UTF-32BE", page.encode())
    if cd == ctypes.c_void_p(-1).value:
        fail("iconv does not know %s" % page)
    try:
        inbuf = ctypes.create_string_buffer(bytes([value]), 1)
        outbuf = ctypes.create_string_buffer(16)
        inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
        outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(1)
        outleft = ctypes.c_size_t(16)
        r = libc.iconv(cd, ctypes.byref(inptr), ctypes.byref(inleft),
                       ctypes.byref(outptr), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value != 0:
            return None
        out = outbuf.raw[:16 - outleft.value]
        if len(out) != 4:
            return None
        return int.from_bytes(out, "big")
    finally:
        libc.iconv_close(cd)


# Romanian's comma below, as the single-byte pages write it: with a cedilla.
LEGACY_FORMS = {"\u0219": "\u015f", "\u021b": "\u0163"}


def token_of(cp):
    """The letter a code point counts as: everything beyond ASCII, folded to
    small letters; None for what is not counted. ASCII is left out: every page
    decodes it alike, and how much of a text is ASCII says more of the text
    (a manual, a program's source) than of its language."""
    if cp is None:
        return None
    ch = chr(cp)
    if ch.isascii() or 0x80 <= cp <= 0x9F:
        return None   # ASCII, or a C1 control: no letter of any language
    small = ch.lower()
    small = small if len(small) == 1 else ch
    return LEGACY_FORMS.get(small, small)


def unquote(line):
    body = line[line.index('"') + 1:line.rindex('"')]
    return (body.replace('\\\\', '\0').replace('\\n', '\n').replace('\\t', ' ')
            .replace('\\"', '"').replace('\0', '\\'))


def catalogue_po(path):
    # msgunfmt warns of escapes it would not write itself; they are read all the same.
    return subprocess.run(["msgunfmt", "--no-wrap", path], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


def catalogue_text(po):
    """The translated strings of one catalogue (its header left out), as text."""
    po = po.decode("utf-8", "strict")
    out = []
    msgid, msgstr, part = [], [], None
    for line in po.split("\n") + [""]:
        if line.startswith("msgid"):
            if part == "msgstr":
                if "".join(msgid):
                    out.extend(msgstr)
                msgid, msgstr = [], []
            part = "msgid" if not line.startswith("msgid_plural") else "plural"
            if part == "msgid":
                msgid.append(unquote(line))
        elif line.startswith("msgstr"):
            part = "msgstr"
            msgstr.append(unquote(line))
        elif line.startswith('"'):
            if part == "msgid":
                msgid.append(unquote(line))
            elif part == "msgstr":
                msgstr.append(unquote(line))
        elif not line.strip():
            if part == "msgstr" and "".join(msgid):
                out.extend(msgstr)
            msgid, msgstr, part = [], [], None
    return "".join(out)


def catalogue_charset(po):
    marker = b"charset="
    at = po.find(marker)
    if at < 0:
        return None
    end = at + len(marker)
    while end < len(po) and po[end:end + 1] not in (b"\\", b"\n", b'"', b" "):
        end += 1
    return po[at + len(marker):end].decode().upper()


def profile(language):
    """The letter counts of a language and the catalogues read."""
    counts = {}
    total = 0
    used = []
    taken = 0
    for domain in DOMAINS:
        if taken >= TextPerLanguage:
            break
        path = os.path.join(LOCALE_DIR, language, "LC_MESSAGES", domain + ".mo")
        if not os.path.exists(path):
            continue
        po = catalogue_po(path)
        if catalogue_charset(po) != "UTF-8":
            continue
        text = catalogue_text(po)[:TextPerLanguage - taken]
        taken += len(text)
        used.append((path, os.path.getsize(path), len(text)))
        for ch in text:
            t = token_of(ord(ch))
            if t is None:
                continue
            counts[t] = counts.get(t, 0) + 1
            total += 1
    if total == 0:
        fail("no catalogue of %s under %s" % (language, LOCALE_DIR))
    return counts, total, used


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def sources_of(table_text):
    """The catalogues a table names, with their sizes."""
    sources = []
    for line in table_text.split("\n"):
        line = line.strip()
        if line.startswith("//     /") and " bytes, " in line:
            path, rest = line[2:].strip().split(" (", 1)
            sources.append((path, int(rest.split(" ", 1)[0])))
    return sources


def check(table_path):
    with open(table_path, encoding="utf-8") as f:
        committed = f.read()
    for path, size in sources_of(committed):
        if not os.path.exists(path) or os.path.getsize(path) != size:
            print("skip: %s is not here as the table read it (%d bytes)" % (path, size))
            return 77
    for tool in ("msgunfmt",):
        if subprocess.run(["sh", "-c", "command -v " + tool], stdout=subprocess.DEVNULL).returncode:
            print("skip: no %s" % tool)
            return 77
    out = io.StringIO()
    main(out.write)
    if out.getvalue() != committed:
        print("the generator makes another table than %s" % table_path)
        return 1
    print("%s remade byte for byte" % table_path)
    return 0


def main(w=sys.stdout.write):
    decoded = []
    for name, _group in PAGES:
        table = [decode_byte(name, v) for v in range(256)]
        for v in range(128):
            if table[v] != v:
                fail("%s does not keep byte %02X as ASCII" % (name, v))
        decoded.append(table)

    # Every letter some page's byte decodes to.
    tokens = []
    seen = set()
    for table in decoded:
        for v in range(128, 256):
            t = token_of(table[v])
            if t is not None and t not in seen:
                seen.add(t)
                tokens.append(t)
    tokens = sorted(tokens, key=ord)
    index = {t: i for i, t in enumerate(tokens)}

    # Each language's shares lean, by Backoff letters' worth, on the shares of
    # all the languages together, so that a letter one language's messages
    # lack still weighs by how common it is elsewhere.
    counted = [(code, group) + profile(code) for code, group in LANGUAGES]
    pool = {}
    for _code, _group, counts, _total, _used in counted:
        for t, n in counts.items():
            pool[t] = pool.get(t, 0) + n
    pool_total = sum(pool.values())
    profiles = []
    for code, group, counts, total, used in counted:
        logs = []
        for t in tokens:
            shared = (pool.get(t, 0) + UnseenShare) / (pool_total + UnseenShare * len(tokens))
            share = (counts.get(t, 0) + Backoff * shared) / (total + Backoff)
            logs.append(int(round(math.log(share) * LogUnit)))
        profiles.append((code, group, logs, total, used))

    # The languages each page serves.
    served = []
    for table in decoded:
        held = set(token_of(table[v]) for v in range(128, 256))
        mask = 0
        for i, (_code, _group, counts, _total, _used) in enumerate(counted):
            beyond = sum(n for t, n in counts.items() if not t.isascii() and t.isalpha())
            inside = sum(n for t, n in counts.items()
                         if not t.isascii() and t.isalpha() and t in held)
            if beyond == 0 or inside >= ServedShare * beyond:
                mask |= 1 << i
        served.append(mask)

    w("// Generated by tools/make-codepage-profiles.py; do not edit. Run it again\n")
    w("// to remake this table byte for byte from the same system.\n")
    w("//\n")
    w("// The code pages: every byte decoded through glibc's iconv tables\n")
    w("// (0xFFFFFFFF where iconv refuses the byte). The letters: every character\n")
    w("// beyond ASCII some page decodes a byte to, folded to small letters (and\n")
    w("// Romanian's comma below to the cedilla of the pages). The profiles: for each\n")
    w("// language, the natural logarithm of each letter's share among its letters\n")
    w("// beyond ASCII, in thousandths, counted in the translated messages of\n")
    w("// these gettext catalogues (read with msgunfmt), each leaning on the shares\n")
    w("// of all of them together by %d letters' worth:\n" % Backoff)
    for code, _group, _logs, total, used in profiles:
        w("//   %s (%d letters beyond ASCII):\n" % (code, total))
        for path, size, chars in used:
            w("//     %s (%d bytes, %d characters read)\n" % (path, size, chars))
    w("\n")
    w("inline constexpr size_t CodePageCount = %d;\n" % len(PAGES))
    w("inline constexpr size_t LetterCount = %d;\n" % len(tokens))
    w("inline constexpr size_t LanguageCount = %d;\n" % len(profiles))
    w("inline constexpr uint32_t NoCodePoint = 0xFFFFFFFF;\n\n")
    w("inline constexpr std::array<const char*, CodePageCount> CodePageNames{\n")
    for name, _group in PAGES:
        w("  %s,\n" % c_string(name))
    w("};\n\n")
    w("inline constexpr std::array<const char*, CodePageCount> CodePageGroups{\n")
    for _name, group in PAGES:
        w("  %s,\n" % c_string(group))
    w("};\n\n")
    w("// The languages each page serves (bit i: LanguageCodes[i]): it holds at least\n")
    w("// %d%% of their letters beyond ASCII, as counted.\n" % round(ServedShare * 100))
    w("inline constexpr std::array<uint32_t, CodePageCount> CodePageLanguages{\n")
    for (name, _group), mask in zip(PAGES, served):
        w("  0x%07X,  // %s: %s\n" % (mask, name, " ".join(
            code for i, (code, _g) in enumerate(LANGUAGES) if mask >> i & 1)))
    w("};\n\n")
    w("// The code point of each byte; NoCodePoint where iconv refuses it.\n")
    w("inline constexpr std::array<std::array<uint32_t, 256>, CodePageCount> CodePageDecode{{\n")
    for (name, _group), table in zip(PAGES, decoded):
        w("  // %s\n  {{" % name)
        row = ["0x%X" % (table[v] if table[v] is not None else 0xFFFFFFFF) for v in range(256)]
        for i in range(0, 256, 16):
            w(", ".join(row[i:i + 16]))
            w(",\n    " if i + 16 < 256 else "}},\n")
    w("}};\n\n")
    w("// The profiles' column of each byte's letter; -1 for a byte that is none.\n")
    w("inline constexpr std::array<std::array<int16_t, 256>, CodePageCount> CodePageLetters{{\n")
    for (name, _group), table in zip(PAGES, decoded):
        w("  // %s\n  {{" % name)
        letters = []
        for v in range(256):
            t = token_of(table[v])
            letters.append(str(index[t]) if t is not None else "-1")
        for i in range(0, 256, 32):
            w(", ".join(letters[i:i + 32]))
            w(",\n    " if i + 32 < 256 else "}},\n")
    w("}};\n\n")
    w("// The letters, as code points, in the order of the profiles' columns.\n")
    w("inline constexpr std::array<uint32_t, LetterCount> Letters{\n")
    cps = ["0x%X" % ord(t) for t in tokens]
    for i in range(0, len(cps), 16):
        w("  " + ", ".join(cps[i:i + 16]) + ",\n")
    w("};\n\n")
    w("inline constexpr std::array<const char*, LanguageCount> LanguageCodes{\n")
    for code, _group, _logs, _total, _used in profiles:
        w("  %s,\n" % c_string(code))
    w("};\n\n")
    w("inline constexpr std::array<const char*, LanguageCount> LanguageGroups{\n")
    for _code, group, _logs, _total, _used in profiles:
        w("  %s,\n" % c_string(group))
    w("};\n\n")
    w("// Each language's log-likelihood of each letter, in thousandths of a nat.\n")
    w("inline constexpr std::array<std::array<int16_t, LetterCount>, LanguageCount> LanguageLogs{{\n")
    for code, _group, logs, _total, _used in profiles:
        w("  // %s\n  {{" % code)
        for i in range(0, len(logs), 16):
            w(", ".join(str(x) for x in logs[i:i + 16]))
            w(",\n    " if i + 16 < len(logs) else "}},\n")
    w("}};\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    main()
