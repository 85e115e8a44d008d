"""census() against the program's --json: the samples, crafted files, the
benchmark's kinds of file, by path, as bytes in every kind of buffer and as
a file object; and census() from several threads at once."""

import io
import mmap
import os
import sys
import threading
import time

import pytest

import quilven
from conftest import program_json

SOURCE_DIR = os.path.join(os.path.dirname(__file__), "..", "..")

# Edges where the bytes of one census are cut: the reader's first block,
# the stream reads, the pieces fed between looks at the clock and the
# chunks of a file object.
EDGES = [20480, 65536, 1 << 20]

CRAFTED = {
    "empty": b"",
    "sub_stop": b"ab\x1acd\r\n\x1a\x1b",
    "utf8_faults": "ok æ ".encode() + b"\xed\xa0\x80 \xf4\x90 \xe2\x82 \xc0\xaf end",
    "utf8_bom": b"\xef\xbb\xbfabc\r\n\xf0\x9f\x98\x80\n",
    "esc_runs": b"\x1b\x1b\x1b\x1bA\x1b\x1b\x1b\r\n\x1b",
    "lone_cr_no_lf": b"a\rb\rc",
    "nul_and_c1": b"\0\0x\n\x85\x9b\n\x7f",
    "crlf_at_edges": b"".join(b"y" * (edge - 1 - (i % 2)) + b"\r\n" for i, edge in enumerate(EDGES)),
    "utf8_across_edges": b"".join(b"z" * (edge - 2) + "€".encode() for edge in EDGES),
    "esc_across_edges": b"".join(b"w" * (edge - 1) + b"\x1b\x1b\x1bE" for edge in EDGES),
    "utf16le_long": "line é\r\n".encode("utf-16-le") * 70000,
    "utf32be": "abc ø\n".encode("utf-32-be") * 20,
    "binary": bytes(range(256)) * 4,
}

OPTION_SETS = [
    {},
    {"utf8": True},
    {"sub": True, "utf8": True},
    {"esclist": True, "details": False, "c1": True, "total": True},
    {"kind": True, "utf8": True},
    {"where": True, "places": 3, "max_line": 20, "utf8": True},
]


def with_input_none(document):
    return {**document, "input": None}


def buffer_forms(data, path):
    """Every kind of source that holds these bytes but is no path."""
    forms = {
        "bytes": lambda: data,
        "bytearray": lambda: bytearray(data),
        "memoryview": lambda: memoryview(data),
        "file object": lambda: open(path, "rb"),
        "unbuffered file": lambda: open(path, "rb", buffering=0),
        "BytesIO": lambda: io.BytesIO(data),
    }
    if data:
        forms["mmap"] = lambda: mmap.mmap(os.open(path, os.O_RDONLY), 0, prot=mmap.PROT_READ)
    try:
        import numpy

        forms["numpy"] = lambda: numpy.frombuffer(data, dtype=numpy.uint8)
    except ImportError:
        pass
    return forms


def check_every_form(path, data, options):
    expected = program_json(path, options)
    assert quilven.census(path, **options) == expected
    assert quilven.census(os.fsencode(path).decode(), **options) == expected
    for name, make in buffer_forms(data, path).items():
        source = make()
        assert quilven.census(source, **options) == with_input_none(expected), name


@pytest.mark.parametrize("name", sorted(CRAFTED))
@pytest.mark.parametrize("options", OPTION_SETS, ids=lambda o: ",".join(o) or "defaults")
def test_crafted_files_as_the_program_counts_them(tmp_path, name, options):
    path = tmp_path / name
    path.write_bytes(CRAFTED[name])
    check_every_form(path, CRAFTED[name], options)


@pytest.mark.parametrize("sample", ["letter.txt", "letter-utf8.txt"])
def test_samples(sample):
    path = os.path.join(SOURCE_DIR, "samples", sample)
    with open(path, "rb") as f:
        data = f.read()
    for options in OPTION_SETS:
        check_every_form(path, data, options)


KINDS = ["text", "ascii", "utf8", "esctext", "escx", "escE", "escrandom", "random", "onebyte",
         "lf", "longlines"]


@pytest.mark.parametrize("kind", KINDS)
def test_benchmark_kinds_on_the_workers(tmp_path, benchgen, kind, monkeypatch):
    # Large enough for the range workers of both the program and the module.
    monkeypatch.setenv("QUILVEN_THREADS", "3")
    path = tmp_path / kind
    os.spawnv(os.P_WAIT, benchgen, [benchgen, kind, "6", os.fspath(path)])
    data = path.read_bytes()
    for options in ({}, {"sub": True, "utf8": True}, {"kind": True},
                    {"where": True, "places": 2, "max_line": 100}):
        expected = program_json(path, options)
        assert quilven.census(path, **options) == expected
        assert quilven.census(data, **options) == with_input_none(expected)


def test_pathlike_and_relative_names_give_the_header_path(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / "f").write_bytes(b"a\n")
    expected = program_json("sub/../sub/f")
    assert expected["input"]["path"] == os.fspath(tmp_path / "sub" / "f")
    assert quilven.census("sub/../sub/f") == expected

    class Named:
        def __fspath__(self):
            return "sub/f"

    assert quilven.census(Named()) == expected


def test_a_name_that_is_not_utf8(tmp_path):
    path = os.fsencode(tmp_path) + b"/caf\xe9"
    with open(path, "wb") as f:
        f.write(b"x\n")
    name = os.fsdecode(path)  # with a surrogate escape, as os.listdir gives it
    document = quilven.census(name)
    assert document == program_json(path)
    assert document["input"]["path_hex"] == path.hex()


def test_names_with_every_kind_of_escape(tmp_path):
    for name in ['q"uote', "back\\slash", "tab\tnl\ncr\r", "c0\x01\x1f del\x7f",
                 "c1 \u0085\u009b", "æøå €", "astral \U0001F600"]:
        path = tmp_path / name
        path.write_bytes(b"x\n")
        assert quilven.census(path) == program_json(path), repr(name)


def test_a_stream_by_its_path(tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    data = b"ab\r\n" * 50000

    def write():
        with open(fifo, "wb") as f:
            f.write(data)

    writer = threading.Thread(target=write)
    writer.start()
    document = quilven.census(fifo)
    writer.join()
    expected = quilven.census(data)
    assert document["total_bytes"] == len(data)
    assert {**document, "input": None} == expected
    assert document["input"]["path"] == os.fspath(fifo)


def test_a_file_object_is_read_from_where_it_stands(tmp_path):
    path = tmp_path / "f"
    path.write_bytes(b"skip\nrest\r\n")
    with open(path, "rb") as f:
        f.read(5)
        assert quilven.census(f) == quilven.census(b"rest\r\n")


def test_many_threads_at_once(tmp_path, monkeypatch):
    monkeypatch.setenv("QUILVEN_THREADS", "2")
    big = tmp_path / "big"
    big.write_bytes((b"line \x1b\r\n" * 700000)[: 5 << 20])
    sources = [big, big.read_bytes(), CRAFTED["utf8_faults"], CRAFTED["sub_stop"]]
    expected = [quilven.census(s, utf8=True, sub=True) for s in sources]
    failures = []

    def run(i):
        for _ in range(3):
            got = quilven.census(sources[i % len(sources)], utf8=True, sub=True)
            if got != expected[i % len(sources)]:
                failures.append(i)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def progress_while(call):
    """How often this thread ran while call ran in another, away from the
    call's first and last 20 ms (where the threads may take turns at the
    GIL): never when call holds the GIL throughout."""
    span = []
    started = threading.Event()

    def run():
        started.set()
        span.append(time.monotonic())
        call()
        span.append(time.monotonic())

    t = threading.Thread(target=run)
    # The count takes the GIL back now and then (a file object's reads, the
    # look for signals): this thread, busy with it, is to hand it over fast.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    t.start()
    started.wait()
    samples = []
    while t.is_alive():
        samples.append(time.monotonic())
    t.join()
    sys.setswitchinterval(interval)
    begin, end = span[0] + 0.02, span[1] - 0.02
    assert end - begin > 0.05, "the call was too quick to tell"
    return sum(begin < x < end for x in samples)


@pytest.fixture
def sparse(tmp_path):
    path = tmp_path / "sparse"
    with open(path, "wb") as f:
        f.truncate(1 << 30)
    return path


def test_the_gil_is_released_while_bytes_are_counted(sparse, monkeypatch):
    monkeypatch.setenv("QUILVEN_THREADS", "1")
    with open(sparse, "rb") as f:
        mapped = mmap.mmap(f.fileno(), 0, prot=mmap.PROT_READ)
    summary = quilven.Summary()
    calls = {
        "path": lambda: quilven.census(sparse),
        "buffer": lambda: quilven.census(mapped),
        "file object": lambda: quilven.census(open(sparse, "rb")),
        "update": lambda: summary.update(mapped),
    }
    for name, call in calls.items():
        assert progress_while(call) > 100, name
