# Tests of the census and the report.
