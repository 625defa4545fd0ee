#!/bin/bash
# The fish completion of tolvarenctl, asked as fish asks it (complete -C) for
# a few command lines; its commands and lighting fields are those
# tolvarenctl's help lists.
#
#   fish_completion_test.sh COMPLETION_SCRIPT TOLVARENCTL
#
# Exit status 77 (skipped) when fish is not installed.
set -u
script=$1 ctl=$2
command -v fish >/dev/null || { echo "skipped: fish is not installed"; exit 77; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The sorted candidates fish offers for LINE, without their descriptions.
complete_line() {
  fish --no-config -c "source '$script'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {  # LINE EXPECTED
  local got
  got=$(complete_line "$1")
  [ "$got" = "$2" ] || fail "'$1' completed to '$got', not '$2'"
}

commands=$("$ctl" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' | sort | tr '\n' ' ' | sed 's/ $//')
fields=$("$ctl" lighting --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')

expect "tolvarenctl " "$commands"
expect "tolvarenctl lighting " "$fields"
expect "tolvarenctl lighting brightness " "0 1 2 3 4"
expect "tolvarenctl lighting --profile 2 multicolor " "off on"
expect "tolvarenctl lighting speed 1 " "$fields"
expect "tolvarenctl keymap --profile " "1 2 3"
expect "tolvarenctl profile " "1 2 3"
expect "tolvarenctl assign Caps" "CapsLock="
expect "tolvarenctl assign Q=mod:l" "Q=mod:lalt Q=mod:lctrl Q=mod:lshift Q=mod:lwin"
expect "tolvarenctl macro " "add delete rename"
expect "tolvarenctl rules " "add default list remove"
expect "tolvarenctl rules default " "1 2 3 none"
expect "tolvarenctl rules add steam " "1 2 3"
expect "tolvarenctl rules add " ""
# The key names are those of tolvarenctl keys.
fish_keys=$(fish -c "source $(printf %q "$script"); string join ' ' \$__tolvarenctl_keys")
[ "$fish_keys" = "$("$ctl" keys | tr '\n' ' ' | sed 's/ $//')" ] || fail "the fish completion's key names are not those of tolvarenctl keys"

[ "$failures" -eq 0 ] && echo "fish completion: all checks passed"
[ "$failures" -eq 0 ]
