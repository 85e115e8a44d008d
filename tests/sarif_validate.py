#!/usr/bin/env python3
"""Validates SARIF logs against the SARIF 2.1.0 JSON schema (tests/data), and
checks what the schema cannot: every artifact URI a relative reference with
a base id (or the file: URI of a file named by its absolute path), and
every result's fingerprint present.

usage: sarif_validate.py SCHEMA LOG...
"""
import json
import re
import sys

import jsonschema

# RFC 3986 relative-part of a relative reference with no authority: path
# characters and percent escapes only, no scheme before a ':' in the first
# segment, not starting with '/'.
PCHAR = r"(?:[A-Za-z0-9\-._~!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})"
RELATIVE = re.compile(r"^(?:[A-Za-z0-9\-._~!$&'()*+,;=@]|%[0-9A-Fa-f]{2})+(?:/" + PCHAR + r"*)*$")


def artifact_locations(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key in ("artifactLocation", "analysisTarget") and isinstance(value, dict):
                yield value
            yield from artifact_locations(value)
    elif isinstance(node, list):
        for value in node:
            yield from artifact_locations(value)


def main():
    schema = json.load(open(sys.argv[1], encoding="utf-8"))
    validator = jsonschema.Draft4Validator(schema)
    bad = 0
    for path in sys.argv[2:]:
        log = json.load(open(path, encoding="utf-8"))
        for error in validator.iter_errors(log):
            print(f"{path}: {error.json_path}: {error.message}")
            bad += 1
        for location in artifact_locations(log):
            uri = location.get("uri", "")
            named = "uriBaseId" not in location and uri.startswith("file:///") and RELATIVE.match(uri[8:])
            if not named and (not RELATIVE.match(uri) or "uriBaseId" not in location):
                print(f"{path}: not a relative URI reference with a base id: {location}")
                bad += 1
        for run in log.get("runs", []):
            for result in run.get("results", []):
                if not result.get("partialFingerprints"):
                    print(f"{path}: a result without a fingerprint: {result}")
                    bad += 1
    print(f"{len(sys.argv) - 2} logs, {bad} faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
