#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang in build/fuzz and runs each
# for the given number of seconds (default 600), starting from its seed corpus
# in fuzz/corpus/<name>. Prints each target's executions and coverage; a
# crash is kept in build/fuzz/findings/<name>/ and fails the run.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build="${VANTREL_BUILD_DIR:-$root/build}/fuzz"

bash "$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

failed=0
printf '%-16s %12s %8s %8s  %s\n' target executions cov ft result
while read -r name; do
  [ -n "$name" ] || continue
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  log="$build/$name.log"
  # The repository's seeds are read, never written: what a run finds goes to the build tree.
  set +e
  "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" -rss_limit_mb=2048 -timeout=10 \
    "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1
  code=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  stats=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$stats")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$stats")
  if [ "$code" = 0 ]; then
    result="no finding"
  else
    result="FINDING (exit $code): see $log and $findings"
    failed=1
  fi
  printf '%-16s %12s %8s %8s  %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done <"$build/fuzz-targets.txt"
exit "$failed"
