#!/bin/bash
# The bash completion of tolvarenctl, driven as bash drives it: COMP_WORDS and
# COMP_CWORD set for a command line, the completion function called, COMPREPLY
# read. Its commands and lighting fields are those tolvarenctl's help lists.
#
#   bash_completion_test.sh COMPLETION_SCRIPT TOLVARENCTL
set -u
script=$1 ctl=$2
# shellcheck source=../tolvarenctl.bash
. "$script"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# complete_line LINE: the sorted candidates for the last word of LINE (a
# trailing space starts a new, empty word).
complete_line() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1 COMP_POINT=${#1}
  COMPREPLY=()
  _tolvarenctl tolvarenctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {  # LINE EXPECTED
  local got
  got=$(complete_line "$1")
  [ "$got" = "$2" ] || fail "'$1' completed to '$got', not '$2'"
}

commands=$("$ctl" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' | sort | tr '\n' ' ' | sed 's/ $//')
fields=$("$ctl" lighting --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')
[ -n "$commands" ] && [ -n "$fields" ] || fail "tolvarenctl --help lists no commands or fields"

expect "tolvarenctl " "$commands"
expect "tolvarenctl --simulate " "$commands"
expect "tolvarenctl --trace t.log k" "keycolors keymap keys"
expect "tolvarenctl li" "lighting"
expect "tolvarenctl lighting " "$fields"
expect "tolvarenctl lighting speed " "0 1 2 3 4"
expect "tolvarenctl lighting --profile 2 four-color " "blue green red yellow"
expect "tolvarenctl lighting mode 3 direction b" "back"
expect "tolvarenctl lighting color 00ff00 " "$fields"
expect "tolvarenctl keymap --profile " "1 2 3"
expect "tolvarenctl profile " "1 2 3"
expect "tolvarenctl profile 2 " ""
expect "tolvarenctl keycolors --user-mode 1" "1 10"
expect "tolvarenctl keycolors --u" "--user-mode"
expect "tolvarenctl --v" "--version"
expect "tolvarenctl --simulate=kb.state watch --s" "--sim-script --simulate --simulate="

# assign: key names and '=' first, then the actions, given from the last '='
# or ':' on as bash splits words there; the names are those of 'keys'.
keys=$("$ctl" keys | tr '\n' ' ' | sed 's/ $//')
[ "$(tr ' ' '\n' <<<"$_tolvarenctl_keys" | tr '\n' ' ' | sed 's/ $//')" = "$keys" ] ||
  fail "the completion's key names are not those of tolvarenctl keys"
expect "tolvarenctl assign Caps" "CapsLock="
expect "tolvarenctl assign --profile 2 Q=W NumE" "NumEnter="
expect "tolvarenctl assign Q=mod:l" "lalt lctrl lshift lwin"
expect "tolvarenctl assign Q=wheel" "wheel:down wheel:up"
expect "tolvarenctl assign B:G" "G1= G2= G3= G4= G5= G6= G7= G8= G9="
expect "tolvarenctl assign CapsLock=dis" "disabled"
expect "tolvarenctl macro " "add delete rename"
expect "tolvarenctl macro add --t" "--trace --type"
expect "tolvarenctl doctor --j" "--json"
expect "tolvarenctl rules " "add default list remove"
expect "tolvarenctl rules default " "1 2 3 none"
expect "tolvarenctl rules add steam " "1 2 3"
expect "tolvarenctl rules add " ""
expect "tolvarenctl rules list --j" "--json"

# Files: restore and show offer profile files and folders, backup any file.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/saved"
touch "$work/game.fwc" "$work/GAME2.FWC" "$work/notes.txt"
cd "$work" || exit 1
expect "tolvarenctl restore " "GAME2.FWC game.fwc saved"
expect "tolvarenctl --simulate show g" "game.fwc"
expect "tolvarenctl backup n" "notes.txt"
expect "tolvarenctl restore game.fwc " ""

[ "$failures" -eq 0 ] && echo "bash completion: all checks passed"
[ "$failures" -eq 0 ]
