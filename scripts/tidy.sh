#!/usr/bin/env bash
# Runs clang-tidy over every source of the library, the add-on and the tests, with the dev preset's compile commands.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh dev addon unit_tests
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- 'lib/*.cpp' 'addon/*.cpp' 'tests/*.cpp')
run-clang-tidy-19 -quiet -p build/dev -j "$(nproc)" "${sources[@]}"
