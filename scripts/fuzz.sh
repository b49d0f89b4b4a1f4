#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target on its corpus, side by
# side ($VEXO_JOBS at a time, all cores by default), for a while each. A crash, a leak, a timeout or running out of memory
# fails the run; the input that did it is kept under build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [NAME...]   NAME picks targets (fuzz_NAME); all by default
source "$(dirname "$0")/common.sh"
seconds="${1:-30}"
shift || true
install_packages build test
build fuzz
bin="$ROOT/build-fuzz/bin"
work="$ROOT/build-fuzz/fuzz-runs"
findings="$ROOT/build-fuzz/findings"
rm -rf "$work"
mkdir -p "$work" "$findings"

names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
  for program in "$bin"/fuzz_*; do names+=("$(basename "$program")"); done
  names=("${names[@]#fuzz_}")
fi

# One target a job, $JOBS at a time. New inputs go to a folder of the run;
# the committed corpus is only read. A target's dictionary, when it has one,
# gives the mutations the words of its format.
fuzz_one() {
  local name="$1" program="$bin/fuzz_$1"
  mkdir -p "$work/$name"
  local corpus=("$work/$name")
  [ -d "$ROOT/tests/fuzz/corpus/$name" ] && corpus+=("$ROOT/tests/fuzz/corpus/$name")
  local words=()
  [ -f "$ROOT/tests/fuzz/dict/$name.dict" ] && words+=("-dict=$ROOT/tests/fuzz/dict/$name.dict")
  "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 "${words[@]}" \
    -artifact_prefix="$findings/$name-" "${corpus[@]}" >"$work/$name.log" 2>&1
}
for name in "${names[@]}"; do
  [ -x "$bin/fuzz_$name" ] || { echo "no fuzz target $name" >&2; exit 2; }
done
failed=()
declare -A running=()
# Waits for one target to end and notes it when it found a fault.
reap() {
  local status=0 pid
  wait -n -p pid || status=$?
  [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for name in "${names[@]}"; do
  while [ "${#running[@]}" -ge "$JOBS" ]; do reap; done
  fuzz_one "$name" &
  running[$!]="$name"
done
while [ "${#running[@]}" -gt 0 ]; do reap; done
for name in "${names[@]}"; do
  runs="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || true)"
  echo "fuzz_$name: ${runs:-?} runs in ${seconds} s"
done
if [ "${#failed[@]}" -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "fuzz_$name found a fault:" >&2
    tail -n 40 "$work/$name.log" >&2
  done
  echo "findings are in $findings" >&2
  exit 1
fi
