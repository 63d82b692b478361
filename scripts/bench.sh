#!/usr/bin/env bash
# Builds the release add-on and the native benchmarks, then runs them all, or those named: npm run bench -- NAME...
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release addon benchmarks
node bench/run.mjs "$@"
