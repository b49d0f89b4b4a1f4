#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest.
#   scripts/test.sh [default|sanitize] [ctest arguments...]
source "$(dirname "$0")/common.sh"
preset="${1:-default}"
shift || true
install_packages build test
build "$preset"
cd "$ROOT"
ctest --preset "$preset" -j "$JOBS" "$@"
