#!/usr/bin/env bash
# tolvarenctl rules: editing the follow rules in the settings store of its
# own XDG_CONFIG_HOME, as list and list --json print them, and the usage errors.
set -uo pipefail
ctl=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }
json() { "$ctl" rules list --json; }

check "no rules at first" '[ "$(json)" = "{\"rules\":[],\"default\":null,\"enabled\":false}" ]'
"$ctl" rules add steam 2 && "$ctl" rules add 'org.gnome.*' 1 && "$ctl" rules add '*fox*' 3 ||
  { echo "FAIL: add"; failed=1; }
check "added in order" \
  '[ "$(json)" = "{\"rules\":[{\"app\":\"steam\",\"profile\":2},{\"app\":\"org.gnome.*\",\"profile\":1},{\"app\":\"*fox*\",\"profile\":3}],\"default\":null,\"enabled\":true}" ]'
"$ctl" rules add STEAM 3
check "the same APP is replaced in place" 'json | grep -q "^{\"rules\":\[{\"app\":\"steam\",\"profile\":3},{\"app\":\"org"'
"$ctl" rules default 1
check "default set" 'json | grep -q "\"default\":1,"'
"$ctl" rules remove 'ORG.gnome.*'
out=$("$ctl" rules list)
check "text list" '[ "$out" = "$(printf "steam -> profile 3\n*fox* -> profile 3\nOther applications: profile 1")" ]'
"$ctl" rules default none
check "left alone" '"$ctl" rules list | grep -qx "Other applications: left alone"'
check "kept in the settings store" 'grep -qx "App1=steam" "$XDG_CONFIG_HOME"/*/foreground-rules.ini'

# Usage errors exit 2 and leave the rules as they were.
before=$(json)
for bad in "add steam" "add steam 4" "add steam 0" "remove nothing-like-it" "default 7" "frobnicate" "" \
           "list extra" "add a 1 extra" "--json add a 1"; do
  # shellcheck disable=SC2086
  "$ctl" rules $bad >/dev/null 2>&1; rc=$?
  check "'rules $bad' is a usage error" '[ $rc -eq 2 ]'
done
check "errors changed nothing" '[ "$(json)" = "$before" ]'

# A settings folder that cannot be written: exit 1, said on standard error.
mkdir -p "$dir/ro" && : >"$dir/ro/blocker"
XDG_CONFIG_HOME=$dir/ro/blocker "$ctl" rules add steam 1 2>"$dir/err"; rc=$?
check "unwritable exits 1" '[ $rc -eq 1 ]'
check "and says where" 'grep -q "could not be written" "$dir/err"'
exit $failed
