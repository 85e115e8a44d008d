# Fault tests of the whole program.
