#!/usr/bin/env bash
# Builds targets of one CMake preset: scripts/build.sh PRESET [TARGET...]. Everything, when no target is named.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift || true

bash scripts/setup.sh
[[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" >/dev/null
targets=("$@")
((${#targets[@]})) || targets=(all unit_tests fuzz_targets benchmarks)
cmake --build "build/$preset" --target "${targets[@]}"
