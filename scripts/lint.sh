#!/usr/bin/env bash
# make lint: every C++ file under src/, tests/ and bench/ in the house format
# (clang-format in check mode), and src/ free of clang-tidy findings.
#
#   scripts/lint.sh                  both checks over the tree
#   scripts/lint.sh --format FILE..  only the format check, on the given files
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

format_check() {
  # --Werror turns every reformatting clang-format would make into a failure
  # naming the file and line.
  clang-format --style="file:$root/.clang-format" --dry-run --Werror "$@"
}

if [ "${1:-}" = "--format" ]; then
  shift
  format_check "$@"
  exit
fi

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
echo "clang-format: ${#sources[@]} files"
format_check "${sources[@]}"

# clang-tidy reads the compile commands of a clang build without
# precompiled headers (a GCC precompiled header means nothing to it).
build="${LINT_BUILD_DIR:-build-lint}"
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DQUORVANE_BUILD_BENCH=OFF >/dev/null
mapfile -t units < <(git ls-files -- 'src/*.cpp')
echo "clang-tidy: ${#units[@]} files"
printf '%s\n' "${units[@]}" |
  xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
