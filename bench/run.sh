#!/usr/bin/env bash
# Builds the benchmarks (Release), generates the address files, starts a
# private Xvfb and prints the table of figures and ratios.
#   bench/run.sh                 # 1000, 10000 and 100000 addresses
#   bench/run.sh 1000 10000      # only these sizes
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=build-bench  # the bench preset's
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)

scripts/install-deps.sh
scripts/build.sh bench --target quendal_bench quendal_bench_data quendal_search_import_bench

data_dir="$build_dir/bench-data"
results_dir="$build_dir/bench-results"
mkdir -p "$data_dir" "$results_dir"

xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
# shellcheck source=scripts/private-xvfb.sh
source scripts/private-xvfb.sh
# -noreset: a desktop's X server runs on between programs. Without it, the
# server resets whenever its last client leaves, and the next start (the
# program's or the bare script's) waits some 50 ms for that; only the very
# first start on the server would not.
start_private_xvfb 121 160 "$results_dir/xvfb.log" -noreset ||
  { echo "Xvfb did not start on any display from :121 to :160" >&2; cat "$results_dir/xvfb.log" >&2; exit 1; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
results=()
for size in "${sizes[@]}"; do
  case "$size" in
    1000) reps=10; reps_toggle=3 ;;
    10000) reps=7; reps_toggle=2 ;;
    *) reps=3; reps_toggle=1 ;;
  esac
  file="$data_dir/addresses-$size.json"
  "$build_dir/bench/quendal_bench_data" "$size" "$file"
  echo "== $size addresses" >&2
  "$build_dir/bench/quendal_bench" --addresses "$file" --results "$results_dir/result-$size.json" \
    --tk-floor "$root/bench/tk_floor.tcl" --reps "$reps" --reps-toggle-100 "$reps_toggle" \
    >"$results_dir/run-$size.log" 2>&1 || { cat "$results_dir/run-$size.log" >&2; exit 1; }
  results+=("$results_dir/result-$size.json")
done

{
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
       "load average before the run: $load_before, after it: $(cut -d' ' -f1-3 /proc/loadavg)"
  "$build_dir/bench/quendal_bench" --table "${results[@]}"
} | tee "$results_dir/table.md"

# The search field and the import, at 10000 addresses.
echo "== search and import" >&2
"$build_dir/bench/quendal_search_import_bench" --addresses 10000 | tee "$results_dir/search-import.txt"
