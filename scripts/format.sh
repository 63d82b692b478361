#!/usr/bin/env bash
# Formats every C++ source in place; with --check, only says which are not formatted and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')
if [[ ${1:-} == --check ]]; then
  clang-format-19 --dry-run --Werror "${sources[@]}"
else
  clang-format-19 -i "${sources[@]}"
fi
