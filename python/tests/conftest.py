"""What the module's tests share: the built program (QUILVEN_PROGRAM) and
the benchmark's file maker (QUILVEN_BENCHGEN), both given by CTest, and the
program's own document of a file to hold the module's against."""

import json
import os
import random
import subprocess

import pytest

PROGRAM = os.environ.get("QUILVEN_PROGRAM", "quilven")
BENCHGEN = os.environ.get("QUILVEN_BENCHGEN")

# The program's switches of the report options, by the module's keywords.
SWITCHES = {"esclist": "/E", "details": "/D", "c1": "/C", "sub": "/S", "total": "/T", "utf8": "/U",
            "kind": "/K", "where": "/W"}
NUMBER_SWITCHES = {"places": "--places=", "max_line": "--max-line="}


def program_switches(options):
    numbers = [NUMBER_SWITCHES[n] + str(v) for n, v in options.items() if n in NUMBER_SWITCHES]
    return numbers + [SWITCHES[name] + (":ON" if on else ":OFF")
                      for name, on in options.items() if name in SWITCHES]


def program_json(path, options=None, env=None):
    """The program's --json document of the file, as a dict."""
    out = subprocess.run(
        [PROGRAM, os.fspath(path), *program_switches(options or {}), "--json"],
        check=True, capture_output=True, env=env,
    ).stdout
    return json.loads(out)


def program_files(list_path, options=None, json_lines=True):
    args = [PROGRAM, "--files0-from=" + os.fspath(list_path), *program_switches(options or {})]
    if json_lines:
        args.append("--json")
    run = subprocess.run(args, capture_output=True)
    return run.stdout.decode()


@pytest.fixture
def benchgen():
    if not BENCHGEN:
        pytest.skip("QUILVEN_BENCHGEN is not set")
    return BENCHGEN


def seeded_cases(count, seed=30):
    """Random generators for property tests: hypothesis's where it is there,
    a seeded loop otherwise."""
    return [random.Random(seed * 1000 + i) for i in range(count)]
