# Tests of the national area.
