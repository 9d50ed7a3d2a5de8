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
# The translation units of src/ as the build compiles them: the libraries'
# unity batches (one parse for eight files) and the files built on their own.
mapfile -t units < <(python3 - "$root" "$build" <<'PY'
import json, os, sys
root, build = (os.path.realpath(p) for p in sys.argv[1:3])
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    mine = path.startswith(os.path.join(root, "src") + os.sep) and path.endswith(".cpp")
    unity = path.startswith(os.path.join(build, "src") + os.sep) and os.sep + "Unity" + os.sep in path
    if mine or unity:
        print(path)
PY
)
echo "clang-tidy: ${#units[@]} translation units"
# A unity batch includes .cpp files, so the checks about what headers may
# hold would take each of them for a header.
status=0
printf '%s\n' "${units[@]}" | grep -v '/Unity/' |
  xargs -P "${JOBS:-$(nproc)}" -n 2 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null || status=1
printf '%s\n' "${units[@]}" | grep '/Unity/' |
  xargs -P "${JOBS:-$(nproc)}" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --checks='-bugprone-suspicious-include,-google-global-names-in-headers,-misc-definitions-in-headers' \
    2>/dev/null || status=1
exit $status
