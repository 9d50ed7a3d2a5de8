#!/usr/bin/env bash
# make lint's format check passes a file in the house format and fails on
# one that is not, naming it.
set -uo pipefail
root="$1"
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 77; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

cat > "$dir/tidy.cpp" <<'SRC'
#include <string>

namespace {

int twice(int value)
{
    return value * 2;
}

} // namespace

int main()
{
    return twice(0);
}
SRC
sed -e 's/^int twice(int value)$/int twice( int value ){/' -e '/^{$/{N;s/^{\n    return value \* 2;/    return value*2;/}' \
  "$dir/tidy.cpp" > "$dir/untidy.cpp"

if ! "$root/scripts/lint.sh" --format "$dir/tidy.cpp"; then
  echo "FAIL: a file in the house format was refused"
  exit 1
fi
if out="$("$root/scripts/lint.sh" --format "$dir/untidy.cpp" 2>&1)"; then
  echo "FAIL: a misformatted file passed"
  cat "$dir/untidy.cpp"
  exit 1
fi
if ! grep -q "untidy.cpp" <<<"$out"; then
  echo "FAIL: the refusal does not name the file:"
  echo "$out"
  exit 1
fi
echo "format check: passes the tidy file, refuses the untidy one"
