"""The census of many files, or of one large file, on a Dask cluster
(distributed's scheduler).

Nothing is started here unless asked: client=None takes the client the
caller has already made (distributed's current client), and client="local"
starts a LocalCluster of worker processes for the one call.
"""

import contextlib
import os

import quilven

__all__ = ["census_files", "census_ranges"]

# A task counts this many files at least; fewer tasks than this many a
# worker would leave a slow batch holding up the rest.
_BATCHES_PER_WORKER = 4
_MIN_BATCH = 16


@contextlib.contextmanager
def _client_for(client):
    import distributed

    if client is None:
        try:
            client = distributed.default_client()
        except ValueError:
            raise ValueError(
                "no Dask client: pass client=, make a distributed.Client first, "
                'or ask for a local cluster with client="local"'
            ) from None
        yield client
    elif isinstance(client, str) and client == "local":
        with distributed.LocalCluster(
            processes=True, threads_per_worker=1, dashboard_address=None
        ) as cluster, distributed.Client(cluster) as local:
            yield local
    else:
        yield client


def _workers(client):
    return max(1, len(client.scheduler_info().get("workers", {})))


def _batches(paths, count):
    size = max(_MIN_BATCH, -(-len(paths) // count)) if paths else 1
    return [paths[i : i + size] for i in range(0, len(paths), size)]


def _count_batch(paths, options):
    # The documents travel as JSON Lines: a few bytes a figure, read into
    # dicts on the caller's side at once, where pickled dicts took longer to
    # ship than the census took.
    return quilven.census_batch_lines(paths, **options)


def _summarise(path, start, stop, options):
    return quilven.range_summary(path, start, stop, **options)


def _join(a, b):
    return a + b


def census_files(paths, client=None, *, batch_size=None, **options):
    """The census of each file, counted on the cluster's workers (one task
    a batch of files, each worker reading its own): the list of the
    documents in the order of paths (an error document for a file that
    could not be counted, as the program's --files0-from writes it) and the
    dict of their total line."""
    paths = [os.fspath(p) for p in paths]
    with _client_for(client) as c:
        count = _workers(c) * _BATCHES_PER_WORKER
        batches = _batches(paths, count) if batch_size is None else [
            paths[i : i + batch_size] for i in range(0, len(paths), batch_size)
        ]
        futures = c.map(_count_batch, batches, options=options, pure=False)
        results = c.gather(futures)
    documents = []
    total = quilven.census_batch([], **options)[1]
    for lines, batch_total in results:
        documents.extend(quilven.documents_of_lines(lines))
        total = total + batch_total
    return documents, total.result()


def census_ranges(path, client=None, *, range_size=64 << 20, **options):
    """The census of one file, its byte ranges of range_size read by the
    cluster's workers and their summaries joined in order as a tree on the
    cluster: the dict of the program's --json document of the file."""
    if range_size < 1:
        raise ValueError("range_size must be at least 1")
    size = os.stat(path).st_size
    starts = list(range(0, size, range_size)) or [0]
    stops = [min(s + range_size, size) for s in starts]
    with _client_for(client) as c:
        level = c.map(
            _summarise, [path] * len(starts), starts, stops, options=options, pure=False
        )
        while len(level) > 1:
            joined = [
                c.submit(_join, level[i], level[i + 1], pure=False)
                for i in range(0, len(level) - 1, 2)
            ]
            if len(level) % 2 == 1:
                joined.append(level[-1])
            level = joined
        summary = level[0].result()
    return summary.result(path=path)
