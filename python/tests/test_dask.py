"""quilven.dask on a real LocalCluster of worker processes, against the
program: census_files beside --files0-from, census_ranges beside the
census of the whole file."""

import json
import os
import subprocess
import sys

import pytest

import quilven
from conftest import program_files, program_json

distributed = pytest.importorskip("distributed")
import quilven.dask  # noqa: E402


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as c:
            yield c


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    d = tmp_path_factory.mktemp("files")
    contents = {
        "crlf": b"a\r\nbb\r\n",
        "lf": b"one\ntwo\nthree",
        "sub": b"x\x1ay\n",
        "utf8": "æøå\n".encode(),
        "esc": b"\x1b\x1bE\x1b",
        "empty": b"",
        "high": bytes(range(256)) * 3,
        "utf16": "wide\n".encode("utf-16-le"),
    }
    paths = []
    for i in range(40):
        name, data = list(contents.items())[i % len(contents)]
        p = d / f"{i:02d}-{name}"
        p.write_bytes(data * (i + 1))
        paths.append(os.fspath(p))
    paths.insert(5, os.fspath(d / "missing"))
    paths.insert(9, os.fspath(d))  # a directory
    return paths


def list_file(paths, tmp_path):
    p = tmp_path / "list"
    p.write_bytes(b"".join(os.fsencode(x) + b"\0" for x in paths))
    return p


def total_line(text_output):
    """The program's total line as the module's total names its figures
    (a total has no kind: its column is left out)."""
    lines = text_output.splitlines()
    names = {"bytes": "bytes", "lf": "line_feeds", "ends": "line_ends", "crlf": "crlf_pairs",
             "longest": "longest", "esc": "esc", "controls": "controls", "high": "above_ascii",
             "sub": "stopped_at_sub", "utf-8": "utf8"}
    words = {"ascii": "pure_ascii", "valid": "valid", "invalid": "not_valid"}
    values = {}
    for heading, field in zip(lines[0].split(), lines[-1].split()):
        if heading in names:
            values[names[heading]] = words.get(field, field) if heading == "utf-8" else field
    return values


def as_line(total):
    shown = {k: str(v) for k, v in total.items() if k not in ("files", "failed", "carriage_returns")}
    shown["longest"] = "-" if total["longest"] is None else str(total["longest"])
    shown["stopped_at_sub"] = "yes" if total["stopped_at_sub"] else "-"
    return shown


@pytest.mark.parametrize("options", [{}, {"utf8": True, "sub": True}, {"kind": True},
                                     {"where": True, "places": 2}])
def test_census_files_is_the_program_on_the_list(client, files, tmp_path, options):
    documents, total = quilven.dask.census_files(files, client=client, batch_size=7, **options)
    listed = list_file(files, tmp_path)
    expected = [json.loads(line) for line in program_files(listed, options).splitlines()]
    assert documents == expected
    assert total["files"] == len(files) - 2 and total["failed"] == 2
    assert as_line(total) == total_line(program_files(listed, options, json_lines=False))
    # The batches the module chooses itself give the same.
    assert quilven.dask.census_files(files, client=client, **options) == (documents, total)


@pytest.mark.parametrize("options", [{}, {"utf8": True}, {"sub": True, "utf8": True}, {"kind": True},
                                     {"where": True, "places": 3, "max_line": 50, "utf8": True}])
def test_census_ranges_is_the_census_of_the_file(client, tmp_path, benchgen, options):
    path = tmp_path / "big"
    os.spawnv(os.P_WAIT, benchgen, [benchgen, "text", "5", os.fspath(path)])
    with open(path, "r+b") as f:  # a SUB deep inside, past the first range
        f.seek(3 << 20)
        f.write(b"\x1a")
    expected = program_json(path, options)
    got = quilven.dask.census_ranges(path, client=client, range_size=(1 << 20) + 7, **options)
    assert got == expected


def test_census_ranges_with_every_cut_inside_a_line_end(client, tmp_path):
    # Each range ends with a CR and the next begins with its LF, and the
    # lines grow range by range: joined out of order, the pairs and the
    # line lengths come out otherwise.
    size = 4096
    path = tmp_path / "cuts"
    path.write_bytes(b"".join(b"\n" + b"a" * (size - 2 - i) + b"\r" for i in range(9)))
    got = quilven.dask.census_ranges(path, client=client, range_size=size, utf8=True)
    assert got == program_json(path, {"utf8": True})
    assert got["crlf_pairs"] == 8


def test_census_ranges_of_an_empty_file(client, tmp_path):
    path = tmp_path / "empty"
    path.write_bytes(b"")
    assert quilven.dask.census_ranges(path, client=client) == program_json(path)


NO_CLIENT = """
import quilven.dask
try:
    quilven.dask.census_files(["/dev/null"])
except ValueError as e:
    print("refused:", e)
"""


def test_nothing_is_started_unless_asked():
    out = subprocess.run([sys.executable, "-c", NO_CLIENT], capture_output=True, text=True)
    assert out.stdout.startswith("refused:") and "client" in out.stdout, out.stderr
