"""Summary: any chunking and any tree of joins in order give the census of
the whole; a pickled summary is small and joins as the one it came from."""

import pickle
import random
import threading

import pytest

import quilven
from conftest import seeded_cases

# Bytes where a cut matters: line ends, SUB, ESC, UTF-8 leads and
# continuations, and plain letters.
ALPHABET = b"\r\n\x1a\x1b\xc3\xa6\xe2\x82\xac\xf0\x9f\x80\xbf\xef\xbb\xed\xa0 aZ\x00\x85"

OPTION_SETS = [{}, {"utf8": True}, {"sub": True}, {"sub": True, "utf8": True},
               {"kind": True, "utf8": True}]


def random_bytes(rng):
    n = rng.choice([0, 1, 2, 5, 17, 100, 3000])
    if rng.random() < 0.2:
        return bytes(rng.randrange(256) for _ in range(n))
    return bytes(rng.choice(ALPHABET) for _ in range(n))


def random_cuts(rng, data):
    cuts = sorted(rng.randrange(len(data) + 1) for _ in range(rng.randrange(6)))
    edges = [0, *cuts, len(data)]
    return [data[a:b] for a, b in zip(edges, edges[1:])]


def summary_of(chunk, options, rng):
    """The summary of a chunk, itself fed in random pieces, and sometimes
    sent through pickle first."""
    s = quilven.Summary(**options)
    for piece in random_cuts(rng, chunk):
        s.update(piece)
    if rng.random() < 0.5:
        s = pickle.loads(pickle.dumps(s))
    return s


def random_tree(summaries, rng):
    """The join of the summaries in order, as a random binary tree."""
    if len(summaries) == 1:
        return summaries[0]
    k = rng.randrange(1, len(summaries))
    left, right = random_tree(summaries[:k], rng), random_tree(summaries[k:], rng)
    return left + right if rng.random() < 0.5 else quilven.Summary.join(left, right)


def check_chunking(rng):
    data = b"".join(random_bytes(rng) for _ in range(rng.randrange(1, 5)))
    options = rng.choice(OPTION_SETS)
    chunks = random_cuts(rng, data)
    joined = random_tree([summary_of(c, options, rng) for c in chunks], rng)
    whole = quilven.Summary(**options)
    whole.update(data)
    assert joined == whole
    assert joined.result() == quilven.census(data, **options)
    assert joined.length == whole.length


try:
    from hypothesis import given, settings, strategies

    @settings(max_examples=400, deadline=None)
    @given(strategies.randoms(use_true_random=False))
    def test_any_chunking_and_join_tree_gives_the_whole(rng):
        check_chunking(rng)

except ImportError:

    def test_any_chunking_and_join_tree_gives_the_whole():
        for rng in seeded_cases(400):
            check_chunking(rng)


def test_places_from_pieces_fed_in_turn():
    rng = random.Random(26)
    options = {"where": True, "places": 4, "max_line": 3, "utf8": True}
    for _ in range(100):
        data = b"".join(random_bytes(rng) for _ in range(3))
        s = quilven.Summary(**options)
        for piece in random_cuts(rng, data):
            s.update(piece)
        assert pickle.loads(pickle.dumps(s)).result() == quilven.census(data, **options)


def test_places_join_only_as_ranges_of_a_file(tmp_path):
    a, b = quilven.Summary(where=True), quilven.Summary(where=True)
    a.update(b"ab ")
    b.update(b"\n")
    with pytest.raises(ValueError, match="range"):
        a + b
    path = tmp_path / "f"
    path.write_bytes(b"one \ntwo\t\r\nthree  ")
    parts = [quilven.range_summary(path, i, min(i + 3, 19), where=True, places=5) for i in range(0, 19, 3)]
    joined = parts[0]
    for p in parts[1:]:
        joined = joined + pickle.loads(pickle.dumps(p))
    assert joined.result() == quilven.census(path.read_bytes(), where=True, places=5)


def test_a_join_out_of_order_is_another_census():
    a, b = quilven.Summary(), quilven.Summary()
    a.update(b"ab\r")
    b.update(b"\ncd")
    assert (a + b).result()["crlf_pairs"] == 1
    assert (b + a).result()["crlf_pairs"] == 0
    assert (a + b) != (b + a)


def test_update_goes_on_after_a_join_and_a_result():
    s = quilven.Summary(utf8=True)
    s.update(b"\xc3")
    first = s.result()
    assert first["utf8"]["verdict"] == "not_valid"
    s = s + quilven.Summary(utf8=True)
    s.update(b"\xa6\n")
    assert s.result() == quilven.census("æ\n".encode(), utf8=True)


def test_the_sub_stop_ends_the_census_of_what_is_joined_after():
    a, b = quilven.Summary(sub=True), quilven.Summary(sub=True)
    a.update(b"x\x1ay")
    b.update(b"more\n")
    assert (a + b).result() == quilven.census(b"x\x1aymore\n", sub=True)
    assert (a + b).length == 2


@pytest.mark.parametrize("options", OPTION_SETS + [{"esclist": True, "details": False}])
def test_a_pickle_is_a_few_kilobytes_and_keeps_the_options(options):
    s = quilven.Summary(**options)
    s.update(bytes(range(256)) * 4000 + b"\x1b" + bytes(range(256)))
    state = pickle.dumps(s)
    assert len(state) < 4096
    back = pickle.loads(state)
    assert back == s
    assert back.result() == s.result()
    assert back.result()["options"] == s.result()["options"]


def test_summaries_of_other_options_are_not_joined():
    with pytest.raises(ValueError):
        quilven.Summary(sub=True) + quilven.Summary()


def test_a_state_that_is_no_summary_is_refused_and_nothing_breaks():
    s = quilven.Summary(utf8=True)
    s.update("ab\r\n\x1b\x1bæ€\xed".encode("utf-8", "surrogatepass"))
    state = s.__getstate__()
    rng = random.Random(7)
    for cut in range(len(state)):
        with pytest.raises(ValueError):
            quilven.Summary.__new__(quilven.Summary).__setstate__(state[:cut])
    for _ in range(2000):
        mutated = bytearray(state)
        for _ in range(rng.randrange(1, 4)):
            mutated[rng.randrange(len(mutated))] = rng.randrange(256)
        try:
            t = quilven.Summary.__new__(quilven.Summary)
            t.__setstate__(bytes(mutated))
        except ValueError:
            continue
        # Accepted: whatever it holds is counted and joined without a fault.
        t.result()
        try:
            (t + s).result()
            (s + t).result()
        except ValueError:  # its options were changed
            assert t.__getstate__()[:21] != state[:21]
    with pytest.raises(ValueError):
        quilven.Summary.__new__(quilven.Summary).__setstate__(state + b"\0")


def test_one_summary_fed_from_many_threads_at_once():
    # Each piece is a whole line, so any order of the pieces gives one census.
    s = quilven.Summary(utf8=True)
    piece = "æb\r\n".encode() * 5000

    def feed():
        for _ in range(40):
            s.update(piece)

    threads = [threading.Thread(target=feed) for _ in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert s.result() == quilven.census(piece * 240, utf8=True)


def test_update_wants_bytes():
    s = quilven.Summary()
    for wrong in ["text", 5, None, [1, 2]]:
        with pytest.raises(TypeError):
            s.update(wrong)
