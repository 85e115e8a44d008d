#!/usr/bin/python3
"""The text's kind against the detectors people use, on a labelled corpus.

    python3 bench/textkind.py BUILD [DIR]

Builds the corpus in DIR (default: a fresh temporary directory, removed at
the end unless KIND_KEEP=1) from texts Debian ships: the translated manual
pages under /usr/share/man/LANG (not the message catalogues, from which the
program's profiles are made), each language converted by iconv to every code
page that serves it and to the ten Unicode forms, in sizes from 200 bytes to
1 MB; binary files of the system (ELF programs, PNG, gzip, PDF); and English
manual pages in UTF-8 with a single character beyond ASCII.

Then runs, one file at a time, `quilven FILE /KIND` (and once over the list
with --files0-from), `uchardet`, `file --mime-encoding`, `chardetect`
(python3-chardet) and `normalizer -m` (python3-charset-normalizer), and prints
the top-1 accuracy per encoding and overall, and the time of each over the
corpus. An answer is right when it decodes the file to the same text as the
true encoding (a byte order mark aside), so that an equivalent page counts;
for a binary file, when it says binary. The machine may be shared: the
times are of one run each, in turn, and say so.
"""

import codecs
import gzip
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

LANGUAGES = {
    # language: the code pages that serve it
    "de": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP437", "CP850", "MACINTOSH"],
    "fr": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP850", "MACINTOSH"],
    "es": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP437", "CP850", "MACINTOSH"],
    "pt": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP850", "MACINTOSH"],
    "it": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP850", "MACINTOSH"],
    "nl": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP850", "MACINTOSH"],
    "da": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP850", "CP865", "MACINTOSH"],
    "sv": ["ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "CP437", "CP850", "CP865", "MACINTOSH"],
    "pl": ["ISO-8859-2", "WINDOWS-1250", "CP852"],
    "cs": ["ISO-8859-2", "WINDOWS-1250", "CP852"],
    "hu": ["ISO-8859-2", "WINDOWS-1250", "CP852"],
    "sl": ["ISO-8859-2", "WINDOWS-1250", "CP852"],
    "ro": ["ISO-8859-2", "WINDOWS-1250", "CP852"],
    "hr": ["ISO-8859-2", "WINDOWS-1250", "CP852"],
    "ru": ["ISO-8859-5", "WINDOWS-1251", "CP866", "KOI8-R"],
    "uk": ["ISO-8859-5", "WINDOWS-1251", "CP866"],
    "sr": ["ISO-8859-5", "WINDOWS-1251", "CP866"],
}
UNICODE_FORMS = [
    # label, python codec, byte order mark
    ("UTF-8", "utf_8", b""), ("UTF-8-BOM", "utf_8", codecs.BOM_UTF8),
    ("UTF-16LE", "utf_16_le", b""), ("UTF-16LE-BOM", "utf_16_le", codecs.BOM_UTF16_LE),
    ("UTF-16BE", "utf_16_be", b""), ("UTF-16BE-BOM", "utf_16_be", codecs.BOM_UTF16_BE),
    ("UTF-32LE", "utf_32_le", b""), ("UTF-32LE-BOM", "utf_32_le", codecs.BOM_UTF32_LE),
    ("UTF-32BE", "utf_32_be", b""), ("UTF-32BE-BOM", "utf_32_be", codecs.BOM_UTF32_BE),
]
SIZES = [200, 500, 1000, 3000, 10000, 30000, 100000, 300000]
BIG = 1000000   # one file a language at this size, in its first page and in UTF-8
random.seed(29)


def man_text(path):
    """The words of a manual page's source, its requests and escapes left out."""
    with gzip.open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        return ""
    # A page whose source was converted to UTF-8 twice reads back as UTF-8
    # once made Latin-1 again: its text is not what it says, so it is left out.
    try:
        if not text.isascii() and text.encode("latin-1").decode("utf-8") != text:
            return ""
    except (UnicodeEncodeError, UnicodeDecodeError):
        pass
    # Controls are no part of a text (C1 controls in a source are mistakes).
    text = re.sub("[\x00-\x08\x0b-\x1f\x7f-\x9f]", "", text)
    out = []
    for line in text.split("\n"):
        if line.startswith((".", "'")):
            words = line.split(None, 1)
            if len(words) == 2 and words[0] in (".SH", ".SS", ".B", ".I", ".IP", ".TP", ".BR", ".IR"):
                line = words[1]
            else:
                continue
        line = re.sub(r"\\f[BIRPC]|\\f\(..|\\f\[[^]]*\]", "", line)
        line = re.sub(r"\\\(..|\\\[[^]]*\]|\\[&|^%]", "", line)
        line = line.replace("\\-", "-").replace("\\e", "\\").replace('"', "")
        out.append(line)
    return "\n".join(out)


def language_text(lang, need):
    """At least `need` characters of a language's manual pages, joined."""
    root = "/usr/share/man/" + lang
    parts, have = [], 0
    for dirpath, _dirs, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith(".gz"):
                continue
            t = man_text(os.path.join(dirpath, name))
            if t:
                parts.append(t)
                have += len(t)
            if have >= need:
                return "\n".join(parts)
    return "\n".join(parts)


def cut(text, size, codec):
    """The longest start of text, cut at a line end where one is near, whose
    encoding fits in size bytes."""
    lo, hi = 0, min(len(text), size)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if len(text[:mid].encode(codec, "ignore")) <= size:
            lo = mid
        else:
            hi = mid - 1
    piece = text[:lo]
    nl = piece.rfind("\n")
    return piece[:nl + 1] if nl > len(piece) * 3 // 4 else piece


def iconv(data, to):
    r = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", to], input=data,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return r.stdout


def build(corpus):
    labels = []   # (path, label, group)

    def add(name, data, label, group):
        path = os.path.join(corpus, name)
        with open(path, "wb") as f:
            f.write(data)
        labels.append((path, label, group))

    for lang, pages in LANGUAGES.items():
        text = language_text(lang, BIG + 100000)
        if lang == "ro":   # the single-byte pages write a cedilla for the comma below
            text = text.translate(str.maketrans("șțȘȚ", "şţŞŢ"))
        if len(text) < 20000:
            sys.stderr.write("textkind: few manual pages in %s; left out\n" % lang)
            continue
        for size in SIZES + [BIG]:
            if size > len(text):
                continue
            # Other stretches of the text for each size and page, three to a
            # page below 1 MB.
            for sample in range(3 if size < BIG else 1):
                for page in (pages if size < BIG else pages[:1]):
                    start = random.randrange(0, max(1, len(text) - size * 2)) if size < BIG else 0
                    piece = cut(text[start:], size, "utf_8")
                    data = iconv(piece.encode("utf-8"), page)
                    if len(data) < 100 or all(b < 128 for b in data):
                        continue
                    add("%s-%s-%d-%d.txt" % (lang, page, size, sample), data, page, page)
            start = random.randrange(0, max(1, len(text) - size * 2)) if size < BIG else 0
            for label, codec, bom in (UNICODE_FORMS if size < BIG else UNICODE_FORMS[:1]):
                piece = cut(text[start:], size - len(bom), codec)
                add("%s-%s-%d.txt" % (lang, label, size), bom + piece.encode(codec), label,
                    label)

    # UTF-8 with a single character beyond ASCII, in English manual pages.
    english = []
    for name in sorted(os.listdir("/usr/share/man/man1"))[:400]:
        if name.endswith(".gz"):
            t = man_text(os.path.join("/usr/share/man/man1", name))
            if t and t.isascii() and len(t) > 300:
                english.append(t)
    one = ["é", "ü", "€", "—", "ß", "ø", "…", "😀"]
    for i, t in enumerate(english[:60]):
        size = SIZES[i % len(SIZES)]
        piece = t[:size]
        at = random.randrange(0, len(piece))
        piece = piece[:at] + one[i % len(one)] + piece[at:]
        add("en-one-%d.txt" % i, piece.encode("utf-8"), "UTF-8", "UTF-8 one char")

    # Binary files of the system.
    binaries = []
    for pattern_dir, ext in (("/usr/bin", None), ("/usr/share", ".png"), ("/usr/share/doc", ".gz"),
                             ("/usr/share", ".pdf"), ("/usr/lib", ".png")):
        found = []
        for dirpath, _dirs, files in sorted(os.walk(pattern_dir)):
            for name in sorted(files):
                p = os.path.join(dirpath, name)
                if os.path.islink(p) or not os.path.isfile(p):
                    continue
                if ext is None:
                    with open(p, "rb") as f:
                        if f.read(4) != b"\x7fELF":
                            continue
                elif not name.endswith(ext):
                    continue
                if 200 <= os.path.getsize(p) <= BIG:
                    found.append(p)
            if len(found) >= 200:
                break
        random.shuffle(found)
        binaries += found[:25]
    for i, p in enumerate(binaries):
        with open(p, "rb") as f:
            add("bin-%d%s" % (i, os.path.splitext(p)[1] or ".elf"), f.read(), "binary", "binary")
    return labels


CANON = {}


def canon(name):
    """The Python codec of a detector's answer; "binary" or None."""
    if name is None:
        return None
    n = name.strip().lower()
    if n in ("binary", "unknown", "unknown-8bit", "none", "", "data"):
        return "binary"
    if n in ("utf-8-bom", "utf-8-sig", "utf_8_sig"):
        return "utf_8_sig"
    n = {"macintosh": "mac_roman", "us-ascii": "ascii", "ascii/unknown": "ascii"}.get(n, n)
    n = re.sub(r"-bom$", "", n)
    try:
        return codecs.lookup(n).name
    except LookupError:
        return "?" + n


def decoded(data, codec):
    try:
        text = data.decode(codec)
    except (UnicodeError, LookupError, ValueError):
        return None
    return text[1:] if text.startswith("\ufeff") else text


def right(data, label, answer):
    a = canon(answer)
    if label == "binary":
        return a == "binary"
    if a in (None, "binary") or a.startswith("?"):
        return False
    truth = {"UTF-8-BOM": "utf_8"}.get(label)
    truth = truth or dict((l, c) for l, c, _b in UNICODE_FORMS).get(label) or canon(label)
    want = decoded(data, truth)
    return want is not None and decoded(data, a) == want


def run_each(command, files, parse):
    answers, start = [], time.monotonic()
    for path in files:
        r = subprocess.run(command + [path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        answers.append(parse(r.stdout.decode("utf-8", "replace"), path))
    return answers, time.monotonic() - start


def quilven_answer(out, _path):
    # The report's closing lines (see the manual, THE TEXT'S KIND).
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if not line.startswith(" Kind: "):
            continue
        words = line[len(" Kind: "):].replace(",", " ").replace(":", " ").split()
        if not words:
            return None
        if words[0] == "single-byte":
            return lines[i + 1].split()[0].rstrip(":") if i + 1 < len(lines) else None
        if words[0] == "utf-8" and "mark" in line:
            return "utf-8-sig"
        return words[0]
    return None


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build"
    quilven = os.path.abspath(os.path.join(build_dir, "quilven"))
    corpus = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="quilven-kind-")
    if os.path.isdir(corpus) and len(sys.argv) > 2:
        shutil.rmtree(corpus)
    os.makedirs(corpus, exist_ok=True)
    labels = build(corpus)
    files = [p for p, _l, _g in labels]
    print("corpus: %d files in %s (%d languages), %d to %d bytes"
          % (len(files), corpus, len(LANGUAGES),
             min(os.path.getsize(p) for p in files), max(os.path.getsize(p) for p in files)))

    detectors = [
        ("QUILVEN", [quilven], quilven_answer, ["/KIND"]),
        ("uchardet", ["uchardet"], lambda o, p: o.strip(), []),
        ("file", ["file", "-b", "--mime-encoding"], lambda o, p: o.strip(), []),
        ("chardet", ["/usr/bin/chardetect"],
         lambda o, p: o.rsplit(": ", 1)[-1].split(" with ")[0].strip(), []),
        ("charset-normalizer", ["/usr/bin/normalizer", "-m"], lambda o, p: o.strip() or None, []),
    ]
    # KIND_CACHE=FILE keeps the peers' answers and times between runs on the
    # same corpus (they take minutes); QUILVEN always runs afresh.
    cache_path = os.environ.get("KIND_CACHE")
    cache = {}
    if cache_path and os.path.exists(cache_path):
        import json
        with open(cache_path) as f:
            cache = json.load(f)
        if cache.get("files") != files:
            cache = {}
    only = os.environ.get("KIND_ONLY")
    results, times = {}, {}
    for name, command, parse, after in detectors:
        if name in cache.get("results", {}):
            results[name], times[name] = cache["results"][name], cache["times"][name]
            continue
        if only and name not in only.split(","):
            results[name], times[name] = [None] * len(files), float("nan")
            continue
        if after:
            answers, start = [], time.monotonic()
            for path in files:
                r = subprocess.run(command + [path] + after, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
                answers.append(parse(r.stdout.decode("utf-8", "replace"), path))
            took = time.monotonic() - start
        else:
            answers, took = run_each(command, files, parse)
        results[name], times[name] = answers, took
        sys.stderr.write("textkind: %s done in %.1f s\n" % (name, took))
        if cache_path and name != "QUILVEN":
            import json
            cache.setdefault("results", {})[name] = answers
            cache.setdefault("times", {})[name] = took
            cache["files"] = files
            with open(cache_path, "w") as f:
                json.dump(cache, f)

    # The whole list in one run of QUILVEN.
    listing = os.path.join(corpus, "..", os.path.basename(corpus) + ".list")
    with open(listing, "wb") as f:
        f.write(b"".join(p.encode() + b"\0" for p in files))
    start = time.monotonic()
    subprocess.run([quilven, "--files0-from=" + listing, "/KIND"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    list_time = time.monotonic() - start
    os.remove(listing)

    groups = []
    for _p, _l, g in labels:
        if g not in groups:
            groups.append(g)
    names = [d[0] for d in detectors]
    print("\nTop-1 accuracy (right when the answer decodes the file as its true encoding does)\n")
    print("| encoding | files | " + " | ".join(names) + " |")
    print("|---|---:|" + "---:|" * len(names))
    data_of = {}
    for p in files:
        with open(p, "rb") as f:
            data_of[p] = f.read()
    overall = {n: 0 for n in names}
    wrong = {n: {} for n in names}
    for g in groups:
        idx = [i for i, (_p, _l, gg) in enumerate(labels) if gg == g]
        row = []
        for n in names:
            ok = 0
            for i in idx:
                p, l, _g = labels[i]
                if right(data_of[p], l, results[n][i]):
                    ok += 1
                else:
                    key = (l, str(results[n][i]))
                    wrong[n][key] = wrong[n].get(key, 0) + 1
            overall[n] += ok
            row.append("%d%%" % round(100 * ok / len(idx)))
        print("| %s | %d | %s |" % (g, len(idx), " | ".join(row)))
    print("| **overall** | %d | %s |" % (len(files), " | ".join(
        "**%.1f%%**" % (100 * overall[n] / len(files)) for n in names)))

    print("\nTime over the corpus, one process a file (shared machine, one run each):\n")
    for n in names:
        print("  %-20s %8.2f s   %s" % (n, times[n], "" if n == "QUILVEN" else
                                        "%.1f times QUILVEN's" % (times[n] / times["QUILVEN"])))
    print("  %-20s %8.2f s   (one run over the list, --files0-from)" % ("QUILVEN list", list_time))
    fastest = min(times[n] for n in names if n != "QUILVEN")
    print("  fastest peer / QUILVEN list: %.1f" % (fastest / max(list_time, 1e-9)))

    print("\nQUILVEN's confusions (true -> answered: files):")
    for (l, a), c in sorted(wrong["QUILVEN"].items(), key=lambda x: -x[1])[:30]:
        print("  %s -> %s: %d" % (l, a, c))
    if os.environ.get("KIND_KEEP") != "1" and len(sys.argv) <= 2:
        shutil.rmtree(corpus)


if __name__ == "__main__":
    main()
