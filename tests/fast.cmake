# Tests of the block census against the byte-at-a-time census.
