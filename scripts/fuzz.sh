#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for the given number of seconds (default 60). Inputs that fail land in
# build-fuzz/findings/<target>/; copy them to tests/fuzz/crashes/<target>/ once
# the fault is mended, so every test run replays them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(ini address_file count)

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
  if ! build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${dict[@]}" -artifact_prefix="$findings/" \
      "$work" tests/fuzz/corpus/"$target" tests/fuzz/crashes/"$target"; then
    echo "== $target: finding in $findings" >&2
    status=1
  fi
done
exit $status
