#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for the given number of seconds (default 60), with FUZZ_JOBS workers
# at once (default 1). Inputs that fail land in build-fuzz/findings/<target>/;
# copy them to tests/fuzz/crashes/<target>/ once the fault is mended, so every
# test run replays them.
#   scripts/fuzz.sh [seconds] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=(ini address_file count csv_import vcard_import text_decoding label_typesetting)
if [ $# -gt 0 ]; then targets=("$@"); fi
jobs=${FUZZ_JOBS:-1}
# The caches fontconfig keeps for the life of the process are no leak of an
# input's (the same suppressions as the sanitizer test run).
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

scripts/install-deps.sh
scripts/build.sh fuzz --target "${targets[@]/#/fuzz_}"

status=0
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$work" "$findings"
  dict=()
  if [ -f "tests/fuzz/$target.dict" ]; then dict=(-dict="tests/fuzz/$target.dict"); fi
  echo "== $target: ${seconds}s"
  # New inputs go to the working corpus; the seed corpus stays as committed.
  parallel=()
  if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
  if ! build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${parallel[@]}" "${dict[@]}" -artifact_prefix="$findings/" \
      "$work" tests/fuzz/corpus/"$target" tests/fuzz/crashes/"$target"; then
    echo "== $target: finding in $findings" >&2
    status=1
  fi
done
exit $status
