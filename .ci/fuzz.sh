#!/usr/bin/env bash
# Coverage-guided fuzzing: build the fuzz targets with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, run each from the
# committed seed corpus for a bounded time, and fail on any finding.
# TAVORIN_FUZZ_TIME gives the seconds per target (60); tests/fuzz/README.md
# tells how to run them longer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

. .ci/install.sh
install_missing clang libclang-rt-dev

build=$root/build-fuzz
cmake -S tests/fuzz/standalone -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"

seconds=${TAVORIN_FUZZ_TIME:-60}
status=0
for target in loader args text; do
  corpus=$build/corpus/$target   # the inputs this machine added to the seeds
  mkdir -p "$corpus" "$build/findings"
  findings=$(mktemp -d "$build/findings/$target-XXXXXX")
  log=$build/$target.log
  echo "-- fuzz_$target for ${seconds}s"
  # -close_fd_mask=3: the program's own output goes nowhere; the fuzzer's
  # and the sanitizers' reports stay.
  if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
       "$corpus" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1 \
     && [ -z "$(ls -A "$findings")" ]; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1
    rmdir "$findings"
  else
    status=1
    echo "fuzz_$target: FINDING (log $log)"
    grep -E 'check failed|ERROR|SUMMARY' "$log" || true
    tail -n 40 "$log"
    ls -l "$findings"
  fi
done
exit "$status"
