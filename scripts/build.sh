#!/usr/bin/env bash
# Configures and builds one of the presets in CMakePresets.json: default
# (build/), asan (build-asan/), fuzz (build-fuzz/) or bench (build-bench/).
#   scripts/build.sh [preset] [cmake --build options, e.g. --target x]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" "$@"
