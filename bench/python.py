"""The Python module's benchmark (not a test): census(path) of a 256 MiB
text beside the program on one worker and on all, census(bytes) of the same
data in memory, the per-call cost of census(b""), census_files on a local
cluster of 4 worker processes beside --files0-from on 4 workers, and
census_ranges of a 2 GiB file beside the program.

    /usr/bin/python3 bench/python.py [BUILD_DIR]

BENCH_MIB (the text, default 256), BENCH_BIG_MIB (the ranges' file, default
2048), BENCH_RUNS (pairs, default 5) and BENCH_DIR (where the files go).
Each pair runs the program and the module in turn; the figures are medians
and the median of the ratios pair by pair. The machine may be shared: the
load is printed beside the figures.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
sys.path.insert(0, os.path.join(build, "python"))
# The cluster's worker processes find the module the same way.
os.environ["PYTHONPATH"] = os.pathsep.join(
    [os.path.join(build, "python")] + ([os.environ["PYTHONPATH"]] if "PYTHONPATH" in os.environ else []))
import quilven  # noqa: E402

program = os.path.join(build, "quilven")
benchgen = os.path.join(build, "bench", "quilven_benchgen")
mib = int(os.environ.get("BENCH_MIB", "256"))
big_mib = int(os.environ.get("BENCH_BIG_MIB", "2048"))
runs = int(os.environ.get("BENCH_RUNS", "5"))
workers = min(os.cpu_count() or 1, 16)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_program(args, threads):
    env = {**os.environ, "QUILVEN_THREADS": str(threads)}
    t = time.perf_counter()
    subprocess.run([program, *args], check=True, stdout=subprocess.DEVNULL, env=env)
    return time.perf_counter() - t


def run_module(call, threads):
    os.environ["QUILVEN_THREADS"] = str(threads)
    t = time.perf_counter()
    call()
    return time.perf_counter() - t


def pairs(name, program_args, call, threads, size):
    a, b = [], []
    run_program(program_args, threads), run_module(call, threads)  # warm-up
    for _ in range(runs):
        a.append(run_program(program_args, threads))
        b.append(run_module(call, threads))
    ratio = statistics.median(y / x for x, y in zip(a, b))
    print(f"  {name:<44} program {statistics.median(a):7.3f} s  module {statistics.median(b):7.3f} s"
          f"  {size / statistics.median(b) / 2**20:7.0f} MiB/s  ratio {ratio:5.2f}")
    return ratio


def main():
    with tempfile.TemporaryDirectory(dir=os.environ.get("BENCH_DIR")) as d:
        text = os.path.join(d, "text")
        subprocess.run([benchgen, "text", str(mib), text], check=True)
        size = os.path.getsize(text)
        print(f"{os.cpu_count()} processors, load {load()}; {runs} pairs after a warm-up, "
              f"medians; the machine may be shared with other builds.")
        print(f"census(path) of {mib} MiB of text (target: within 1.1 times the program):")
        for threads in (1, workers):
            pairs(f"{threads} worker(s), /E /T --json", [text, "/E", "/T", "--json"],
                  lambda: quilven.census(text, esclist=True, total=True), threads, size)
        with open(text, "rb") as f:
            data = f.read()
        times = [run_module(lambda: quilven.census(data), 1) for _ in range(runs)]
        print(f"  census(bytes) of the same data in memory: {statistics.median(times):.3f} s, "
              f"{size / statistics.median(times) / 2**20:.0f} MiB/s")
        n = 20000
        per_call = min(timeit.repeat(lambda: quilven.census(b""), number=n, repeat=5)) / n
        print(f"  census(b\"\"): {per_call * 1e6:.1f} us a call (the best of 5 x {n})")
        many_files(d)
        ranges(d)


def many_files(d):
    import distributed
    import quilven.dask

    paths = []
    for top in ("/usr/share/man", "/usr/share/doc", "/usr/include"):
        for root, _, names in os.walk(top):
            paths.extend(os.path.join(root, n) for n in names
                         if os.path.isfile(os.path.join(root, n)))
    lst = os.path.join(d, "list")
    with open(lst, "wb") as f:
        f.write(b"".join(os.fsencode(p) + b"\0" for p in paths))
    print(f"census_files of {len(paths)} files (/usr/share/man, /usr/share/doc, /usr/include), "
          f"a local cluster of 4 worker processes beside --files0-from --json on 4 workers:")
    with distributed.LocalCluster(n_workers=4, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        pairs("census_files", ["--files0-from=" + lst, "--json"],
              lambda: quilven.dask.census_files(paths, client=client), 4, 1)
        # Where the time goes: the census of the files in one process, and
        # the documents' bytes shipped back to the caller.
        import pickle

        started = time.perf_counter()
        documents, _ = quilven.census_batch(paths)
        alone = time.perf_counter() - started
        started = time.perf_counter()
        shipped = len(pickle.loads(pickle.dumps(documents)))
        shipping = time.perf_counter() - started
        print(f"  census_batch of all of them in this one process: {alone:.3f} s; "
              f"their documents pickled and read back: {shipping:.3f} s, "
              f"{len(pickle.dumps(documents)) / 2**20:.1f} MiB")
        started = time.perf_counter()
        client.gather(client.map(lambda b: len(b), quilven.dask._batches(paths, 16), pure=False))
        print(f"  the same tasks doing nothing: {time.perf_counter() - started:.3f} s "
              "(the scheduler's share)")


def ranges(d):
    import distributed
    import quilven.dask

    big = os.path.join(d, "big")
    subprocess.run([benchgen, "text", str(big_mib), big], check=True)
    print(f"census_ranges of {big_mib} MiB, 64 MiB ranges, a local cluster of 4 worker "
          "processes, beside the program on 4 workers:")
    with distributed.LocalCluster(n_workers=4, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        got = quilven.dask.census_ranges(big, client=client, utf8=True)
        expected = json.loads(subprocess.run([program, big, "/U", "--json"], check=True,
                                             capture_output=True).stdout)
        print("  equal to the program's census:", got == expected)
        pairs("census_ranges", [big, "--json"],
              lambda: quilven.dask.census_ranges(big, client=client), 4, big_mib << 20)



# The cluster's worker processes are started afresh and import this file:
# only the first runs the benchmark.
if __name__ == "__main__":
    main()
