#!/usr/bin/env bash
# The two checks that keep the code as the team writes it: every C++ file as
# .clang-format lays it out, and the sources and tests clean under .clang-tidy.
# Needs the compile commands of the default preset (scripts/build.sh default).
#   scripts/check-style.sh          # check, fail on any difference or finding
#   scripts/check-style.sh --fix    # lay the files out instead of checking
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

status=0
echo "== clang-format"
clang-format --dry-run --Werror "${files[@]}" || { status=1; echo "Lay the files out with: scripts/check-style.sh --fix" >&2; }

echo "== clang-tidy"
[ -f build/compile_commands.json ] || { echo "build/compile_commands.json is missing: run scripts/build.sh default" >&2; exit 1; }
# The program's translation units, its benchmarks and its tests.
run-clang-tidy -quiet -p build -j "$(nproc)" "$PWD/src/" "$PWD/bench/" "$PWD/tests/" >build/clang-tidy.log 2>&1 ||
  { status=1; grep -E -A3 "(warning|error):" build/clang-tidy.log >&2 || cat build/clang-tidy.log >&2; }
exit "$status"
