#!/usr/bin/env bash
# clang-format over the tree.  --check reports instead of rewriting.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run --Werror)
git ls-files -z -co --exclude-standard -- '*.h' '*.cc' | xargs -0 -r clang-format "${mode[@]}"
