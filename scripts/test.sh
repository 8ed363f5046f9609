#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The window tests get
# a display of their own: a private Xvfb that ends with this script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default

xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
# shellcheck source=scripts/private-xvfb.sh
source scripts/private-xvfb.sh
start_private_xvfb 91 120 /tmp/quendal-xvfb.log ||
  { echo "Xvfb did not start on any display from :91 to :120" >&2; cat /tmp/quendal-xvfb.log >&2; exit 1; }

# Each run leaves a JUnit report, from which the end of this script lists the
# skipped tests: a test that cannot run here must not pass unnoticed.
junit_normal="$PWD/build/test-results.xml"
junit_sanitizer="$PWD/build-asan/test-results.xml"
rm -f "$junit_normal" "$junit_sanitizer"

# Prints "RUN: TEST: REASON" for every skipped test in the JUnit report $2.
# GoogleTest writes the reason of a GTEST_SKIP on the lines after "...: Skipped".
list_skipped() {
  [ -f "$2" ] || return 0
  awk -v run="$1" '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipped = ($0 ~ /status="notrun"/); reason = ""; fallback = ""; taking = 0
      next
    }
    !skipped { next }
    /<skipped message="/ { fallback = $0; sub(/.*message="/, "", fallback); sub(/".*/, "", fallback); next }
    taking && /^\[  SKIPPED \]/ { taking = 0; next }
    taking { reason = reason (reason == "" ? "" : " ") $0; next }
    /: Skipped$/ { taking = 1; next }
    /<\/testcase>/ {
      if (reason == "") reason = fallback == "" ? "no reason given" : fallback
      print run ": " unescape(name) ": " unescape(reason)
      skipped = 0
    }
  ' "$2"
}

report_skipped() {
  local skipped
  skipped=$( { list_skipped "normal run" "$junit_normal"; list_skipped "sanitizer run" "$junit_sanitizer"; } )
  echo
  if [ -n "$skipped" ]; then
    echo "Skipped tests, with the reason each gave:"
    printf '%s\n' "$skipped" | sed 's/^/  /'
  else
    echo "No test was skipped."
  fi
}

status=0
scripts/check-style.sh || status=$?
ctest --test-dir build --output-on-failure -j "$(nproc)" --output-junit "$junit_normal" || status=$?

# --- Sanitizer run ------------------------------------------------------------
# The whole suite again, window tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan. Only the font caches that Tk keeps
# in fontconfig are exempt from leak checks (tests/lsan.supp); the package
# checks test packaging, not code, and stay out.
if [ "$status" -eq 0 ]; then
  scripts/build.sh asan
  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE package --output-junit "$junit_sanitizer" \
    || status=$?
fi

report_skipped
# What kind of machine this ran on, so that a report of a failure says it.
echo
echo "Machine: $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg) (1, 5, 15 minutes)"
exit "$status"
