#!/usr/bin/env bash
# A program's manual page and its --help name the same options: every option --help prints is
# in the page's SYNOPSIS or OPTIONS, and every option there is in --help.
#   manual_page_test.sh PROGRAM PAGE
set -euo pipefail
program="$1" page="$2"

# Options as words of their own: a dash or two and a letter after a blank, a bracket, a bar,
# a comma or the line's start ("ethanol-water" and "read-only" are no options).
options() { grep -oE '(^|[][ |,(])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u; }

help_text="$("$program" --help)" || { echo "$program --help failed"; exit 1; }
from_help="$(options <<<"$help_text")"
from_page="$(sed -e 's/\\-/-/g' "$page" |
  awk '/^\.SH/ { keep = ($2 == "SYNOPSIS" || $2 == "OPTIONS") } keep' | options)"

status=0
if [[ -z "$from_help" ]]; then
  echo "$program --help names no options"
  status=1
fi
missing_in_page="$(comm -23 <(echo "$from_help") <(echo "$from_page"))"
missing_in_help="$(comm -13 <(echo "$from_help") <(echo "$from_page"))"
if [[ -n "$missing_in_page" ]]; then
  echo "in $program --help but not in $(basename "$page"):" $missing_in_page
  status=1
fi
if [[ -n "$missing_in_help" ]]; then
  echo "in $(basename "$page") but not in $program --help:" $missing_in_help
  status=1
fi
exit $status
