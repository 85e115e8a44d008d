# Tests of the params area.
