#!/usr/bin/env bash
# The formatting check passes a file laid out by the formatter and fails one that is not.
set -euo pipefail
repo="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'int Add(int a, int b) { return a + b; }\n' >"$dir/good.cpp"
printf 'int   Add( int a,int b ){return a+b;}\n' >"$dir/bad.cpp"
bash "$repo/scripts/check-format" "$dir/good.cpp"
if bash "$repo/scripts/check-format" "$dir/bad.cpp" 2>/dev/null; then
  echo "a badly formatted file passed the check" >&2
  exit 1
fi
