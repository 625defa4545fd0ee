# The check the follow session tests share. Sourced from bash by a script
# that defines `active` (the keyboard's active profile as tolvarenctl reads
# it), `pass` and `fail`.

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# follows N WHAT: the active profile becomes N within two seconds.
follows() {
  local start
  start=$(now_ms)
  while [ $(($(now_ms) - start)) -le 2000 ]; do
    [ "$(active)" = "$1" ] && { pass "$2: profile $1 after $(($(now_ms) - start)) ms"; return 0; }
    sleep 0.1
  done
  fail "$2: profile $(active), not $1, two seconds on"
}
