#!/usr/bin/env bash
# The man page as man shows it at 80 columns: no warnings, no line wider
# than the screen, every section and option there; and its annotated
# report is what the program writes for the same bytes.
#   man_page_test.sh MAN_PAGE PROGRAM
set -euo pipefail
page=$1
program=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d /tmp/quilven-man-XXXXXX)
trap 'rm -rf "$work"' EXIT

LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= timeout 60 \
  man --warnings -l "$page" >"$work/shown" 2>"$work/warnings" </dev/null ||
  fail "man exit code $?"
[ ! -s "$work/warnings" ] || fail "man warns: $(cat "$work/warnings")"
width=$(LC_ALL=C.UTF-8 wc -L <"$work/shown")
[ "$width" -le 80 ] || fail "a line of $width columns"

for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "HOW ARGUMENTS ARE READ" "THE REPORT" \
  "JSON OUTPUT" CHECKING "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
  grep -qx "$heading" "$work/shown" || fail "no section $heading"
done
for option in /ESCLIST /DETAILS /C1 /SUB /TOTAL --help --version --json --check --rules=list \
  --no-editorconfig --places=k -- HELPDIR; do
  grep -qE "^       $option( |,|$)" "$work/shown" || fail "no entry for $option"
done

# The example report: the lines between .EX and .EE after the THE REPORT
# heading, each the program's line followed by blanks and a note, if any.
sed -n '/^\.SH THE REPORT/,/^\.EE/p' "$page" | sed -n '/^\.EX/,/^\.EE/p' | sed '1d;$d' |
  sed 's/\\-/-/g' >"$work/example"
printf 'A a\r\n\033E\r\n' >"$work/test.txt"
(cd "$work" && timeout 30 "$program" test.txt /E /T) | tr -d '\r' >"$work/report"
[ "$(wc -l <"$work/example")" -eq "$(wc -l <"$work/report")" ] ||
  fail "the example has $(wc -l <"$work/example") lines, the report $(wc -l <"$work/report")"
line=0
while IFS= read -r shown <&3 && IFS= read -r written <&4; do
  line=$((line + 1))
  # The date, the time and the path are the run's own.
  case $line in
    1) written=${written%%At: *}"At: " ;;
    2) written="    In file: /" ;;
    *) written=${written%"${written##*[! ]}"}"  " shown="$shown  " ;;
  esac
  case $shown in
    "$written"*) ;;
    *) fail "example line $line: \"$shown\" is not \"$written\"" ;;
  esac
done 3<"$work/example" 4<"$work/report"

[ "$failures" -eq 0 ]
