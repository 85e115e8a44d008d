"""The census of the bytes of a file, as the quilven program takes it.

census(source, **options) gives the dict of the program's --json document;
Summary is a census in parts that joins in input order and pickles small,
so that a census can be shared out between threads, processes or machines
(quilven.dask does so on a Dask cluster).
"""

from quilven._core import (
    FilesTotal,
    Summary,
    census,
    census_batch,
    census_batch_lines,
    documents_of_lines,
    range_summary,
)

__all__ = ["census", "Summary", "FilesTotal", "range_summary", "census_batch",
           "census_batch_lines", "documents_of_lines"]
