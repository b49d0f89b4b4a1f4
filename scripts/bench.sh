#!/usr/bin/env bash
# Runs the benchmarks beside their references and prints the ratios.
#   scripts/bench.sh [NAME]   NAME picks the benchmarks whose name contains it.
source "$(dirname "$0")/common.sh"
install_packages build test bench
build default
exec python3 "$ROOT/bench/run.py" "$ROOT/build/bin" "${1:-}"
