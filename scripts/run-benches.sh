#!/usr/bin/env bash
# Runs every benchmark program in a folder (make bench: build/bench), one
# after the other, whatever happens to the others, and ends with a failure
# status when any of them failed, a crash at exit included, naming those.
set -uo pipefail
dir="${1:?usage: run-benches.sh BENCH_FOLDER}"

ran=0
failed=()
for bench in "$dir"/*_bench; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  ran=$((ran + 1))
  echo "== $bench"
  "$bench"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "== $bench failed (exit status $status)"
    failed+=("$(basename "$bench")")
  fi
done

if [ "$ran" -eq 0 ]; then
  echo "no benchmark programs in $dir" >&2
  exit 1
fi
if [ ${#failed[@]} -ne 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
