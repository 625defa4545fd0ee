#!/bin/bash
# The manual pages cover what the programs say they take, and render cleanly.
#
#   man_pages_test.sh PAGES_FOLDER TOLVARENCTL [TOLVAREN]
#
# Every subcommand of `tolvarenctl --help` and every option of each
# subcommand's --help (and of `tolvaren --help`) appears in the page's
# rendered text; `man --warnings` prints nothing for either page.
set -u
pages=$1 ctl=$2 gui=${3:-}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The options a --help text lists: the long ones, and "/Start"-style switches.
options_of() { grep -oE '(^|[ ,])(--[a-z][a-z-]*|/[A-Z][a-z]+)' | sed 's/^[ ,]//' | sort -u; }

# page NAME: its text as man shows it, without hyphenation or justification.
page_text() { MANWIDTH=200 man -l --nh --nj "$pages/$1.1" 2>/dev/null; }

check_page() {  # NAME HELP_TEXT...
  local name=$1 text option
  shift
  text=$(page_text "$name")
  [ -n "$text" ] || { fail "$name.1 did not render"; return; }
  while read -r option; do
    [ -n "$option" ] || continue
    grep -qF -- "$option" <<<"$text" || fail "$name.1 does not name $option"
  done < <(printf '%s\n' "$@" | options_of)
  local warnings
  warnings=$(man --warnings -l "$pages/$name.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on $name.1: $warnings"
}

command -v man >/dev/null || { echo "skipped: man is not installed"; exit 77; }

commands=$("$ctl" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "no commands in tolvarenctl --help"
helps=("$("$ctl" --help)")
ctl_text=$(page_text tolvarenctl)
for command in $commands; do
  grep -qE "^ +$command( |$)" <<<"$ctl_text" || fail "tolvarenctl.1 has no entry for the command $command"
  helps+=("$("$ctl" "$command" --help)")
  # The fields of lighting: the words its usage lists in its own column.
  if [ "$command" = lighting ]; then
    while read -r field; do
      grep -qE "^ +$field( |$)" <<<"$ctl_text" || fail "tolvarenctl.1 has no entry for the lighting field $field"
    done < <("$ctl" lighting --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
  fi
done
check_page tolvarenctl "${helps[@]}"
[ -n "$gui" ] && check_page tolvaren "$("$gui" --help)"

[ "$failures" -eq 0 ] && echo "man pages: all checks passed"
[ "$failures" -eq 0 ]
