#!/usr/bin/env bash
# The manual page formats without a single groff warning, both as man shows it
# on a terminal and for print. Usage: manual_page_test.sh PAGE
set -uo pipefail
command -v groff >/dev/null || { echo "skipped: groff is not installed"; exit 77; }
page=$1
failed=0
for device in utf8 ps; do
  output=$(groff -ww -z -man -T"$device" "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$output" ]; then
    printf '%s\n' "$output"
    echo "FAIL: groff -ww -z -man -T$device $page" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "groff: no warnings"
