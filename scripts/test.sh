#!/usr/bin/env bash
# Builds and runs every test: the unit tests with CTest, then the JavaScript tests on the built add-on.
# TARNWHISK_BUILD names the preset (release unless set); test data from outside the repository is found through
# TARNWHISK_TEST_DATA, and the tests that need it say they were skipped without it.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${TARNWHISK_BUILD:-release}
export TARNWHISK_BUILD=$preset

bash scripts/build.sh "$preset" addon addon_probe unit_tests fuzz_targets

if [[ $preset == asan || $preset == tsan || $preset == fuzz ]]; then
  runtime=$(clang++-19 -print-file-name="libclang_rt.${preset/fuzz/asan}-x86_64.so")
  export TSAN_OPTIONS=ignore_noninstrumented_modules=1 ASAN_OPTIONS=detect_leaks=0
  node_preload=$runtime
fi

ctest --test-dir "build/$preset" --output-on-failure --timeout 300 -j "$(nproc)"

api_tests=(tests/api/*.test.mjs)
if [[ -e ${api_tests[0]} ]]; then
  LD_PRELOAD=${node_preload:-} node --test --test-concurrency="$(nproc)" "${api_tests[@]}"
fi
