"""Bad input: an OSError with the errno and the name for a file that cannot
be counted, TypeError or ValueError for a source or option that is wrong,
KeyboardInterrupt within a second of Ctrl-C, and never a crash."""

import errno
import io
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import quilven


def test_a_missing_file(tmp_path):
    name = os.fspath(tmp_path / "missing")
    with pytest.raises(FileNotFoundError) as caught:
        quilven.census(name)
    assert caught.value.errno == errno.ENOENT
    assert caught.value.filename == name


def test_a_directory(tmp_path):
    with pytest.raises(IsADirectoryError) as caught:
        quilven.census(tmp_path)
    assert caught.value.errno == errno.EISDIR
    assert caught.value.filename == tmp_path


UNREADABLE = textwrap.dedent("""
    import errno, quilven, sys
    try:
        quilven.census(sys.argv[1])
    except PermissionError as e:
        assert e.errno == errno.EACCES and e.filename == sys.argv[1], e
        print("refused")
""")


def test_an_unreadable_file(tmp_path):
    path = tmp_path / "secret"
    path.write_bytes(b"x")
    path.chmod(0)
    command = [sys.executable, "-c", UNREADABLE, os.fspath(path)]
    if os.geteuid() == 0:
        # root reads any file: an ordinary user is asked instead.
        if shutil.which("setpriv") is None:
            pytest.skip("root, and no setpriv to run as an ordinary user")
        tmp_path.chmod(0o755)
        command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", *command]
    out = subprocess.run(command, capture_output=True, text=True, cwd="/")
    if "No module named" in out.stderr:
        pytest.skip("the build is not readable by an ordinary user")
    assert out.stdout.strip() == "refused", out.stderr


def test_a_closed_file_object(tmp_path):
    path = tmp_path / "f"
    path.write_bytes(b"x")
    f = open(path, "rb")
    f.close()
    with pytest.raises(ValueError, match="closed"):
        quilven.census(f)


class StrReader:
    def read(self, n=-1):
        return "text"


class NoneReader:
    def read(self, n=-1):
        return None


class IntReader:
    def read(self, n=-1):
        return 5


@pytest.mark.parametrize(
    "source, error",
    [
        (io.StringIO("text"), TypeError),
        (StrReader(), TypeError),
        (IntReader(), TypeError),
        (NoneReader(), ValueError),
        (42, TypeError),
        (None, TypeError),
        ([1, 2], TypeError),
        (object(), TypeError),
        ("bad\0name", ValueError),
    ],
    ids=["StringIO", "read gives str", "read gives int", "read gives None", "int", "None",
         "list", "object", "NUL in a name"],
)
def test_wrong_sources(source, error):
    with pytest.raises(error):
        quilven.census(source)


def test_a_text_file_object(tmp_path):
    path = tmp_path / "f"
    path.write_text("x")
    with open(path) as f, pytest.raises(TypeError, match="binary"):
        quilven.census(f)


def test_a_buffer_that_is_not_contiguous():
    with pytest.raises(BufferError):
        quilven.census(memoryview(b"abcdef")[::2])


@pytest.mark.parametrize("options, error", [
    ({"unknown": True}, TypeError), ({"sub": 1}, TypeError), ({"utf8": "yes"}, TypeError),
    ({"places": "3"}, TypeError), ({"places": True}, TypeError), ({"places": 0}, ValueError),
    ({"places": 10**30}, ValueError), ({"max_line": 0}, ValueError), ({"places": None}, TypeError),
])
def test_wrong_options(options, error):
    with pytest.raises(error):
        quilven.census(b"x", **options)
    with pytest.raises(error):
        quilven.Summary(**options)


def test_a_wrong_worker_count(tmp_path, monkeypatch):
    path = tmp_path / "f"
    path.write_bytes(b"x")
    monkeypatch.setenv("QUILVEN_THREADS", "many")
    with pytest.raises(ValueError, match="QUILVEN_THREADS"):
        quilven.census(path)


def test_ranges_of_what_has_none(tmp_path):
    with pytest.raises(FileNotFoundError):
        quilven.range_summary(tmp_path / "missing", 0, 1)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    with pytest.raises(ValueError):
        quilven.range_summary(fifo, 0, 1)
    with pytest.raises(ValueError):
        quilven.range_summary(tmp_path, 5, 1)


# Each source keeps the census busy for many seconds; SIGINT comes after a
# quarter of one.
INTERRUPTED = textwrap.dedent("""
    import mmap, os, signal, sys, threading, time, quilven
    kind, path = sys.argv[1], sys.argv[2]
    if kind in ("mmap", "update"):
        with open(path, "rb") as f:
            source = mmap.mmap(f.fileno(), 0, prot=mmap.PROT_READ)
    elif kind == "file object":
        source = open("/dev/zero", "rb")
    elif kind == "stream path":
        source = "/dev/zero"
    else:
        source = path
    sent = []
    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)
    threading.Timer(0.25, interrupt).start()
    try:
        if kind == "update":
            quilven.Summary().update(source)
        else:
            quilven.census(source)
    except KeyboardInterrupt:
        print("interrupted after %.3f" % (time.monotonic() - sent[0]))
""")


@pytest.mark.parametrize("kind", ["mmap", "update", "file object", "stream path", "large path"])
def test_ctrl_c_raises_keyboard_interrupt_within_a_second(tmp_path, kind):
    path = tmp_path / "sparse"
    with open(path, "wb") as f:
        f.truncate(256 << 30)
    env = {**os.environ, "QUILVEN_THREADS": "2"}
    out = subprocess.run([sys.executable, "-c", INTERRUPTED, kind, os.fspath(path)],
                         capture_output=True, text=True, env=env, timeout=60)
    assert out.stdout.startswith("interrupted after"), out.stderr
    assert float(out.stdout.split()[-1]) < 1.0
