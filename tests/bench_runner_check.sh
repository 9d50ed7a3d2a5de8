#!/usr/bin/env bash
# make bench's runner runs every benchmark and fails when one fails: by a
# failure status, or by a crash as at exit, wherever it comes in the order.
set -uo pipefail
root="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

bench() { # name, body
  printf '#!/usr/bin/env bash\necho "ran %s" >> "%s/ran"\n%s\n' "$1" "$dir" "$2" > "$dir/$1_bench"
  chmod +x "$dir/$1_bench"
}
expect() { # what, wanted status (0 or non-zero), names that must have run
  local what="$1" want="$2"; shift 2
  rm -f "$dir/ran"
  "$root/scripts/run-benches.sh" "$dir" > "$dir/out" 2>&1
  local status=$?
  if { [ "$want" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$want" != 0 ] && [ "$status" -eq 0 ]; }; then
    echo "FAIL: $what: exit status $status"; cat "$dir/out"; exit 1
  fi
  for name in "$@"; do
    grep -qx "ran $name" "$dir/ran" || { echo "FAIL: $what: $name did not run"; cat "$dir/out"; exit 1; }
  done
}

bench a 'exit 0'
bench b 'exit 0'
expect "every bench passing" 0 a b

bench a 'kill -SEGV $$'
expect "the first bench crashing" 1 a b
grep -q "a_bench" "$dir/out" || { echo "FAIL: the crashed bench is not named"; exit 1; }

bench a 'exit 0'
bench b 'exit 3'
expect "the last bench failing" 1 a b

rm -f "$dir"/*_bench
expect "no bench at all" 1
echo "ok"
