#!/usr/bin/env bash
# Runs a checker that prints nothing for a clean file, and passes only when it
# succeeds without a word: warnings and hints fail too.
# Usage: quiet_check.sh TOOL ARGS...; skipped (77) when TOOL is not installed.
set -uo pipefail
command -v "$1" >/dev/null || { echo "skipped: $1 is not installed"; exit 77; }
output=$("$@" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
  printf '%s\n' "$output"
  echo "FAIL: $* (status $status)" >&2
  exit 1
fi
echo "$1: clean"
