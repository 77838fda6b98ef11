#!/usr/bin/env bash
# Builds the command-path fuzz target with clang and libFuzzer (in build-fuzz/) and runs it for
# a bounded time, from the seed corpus in tests/fuzz/corpus. Any crash, hang, leak or sanitizer
# report fails the run; libFuzzer then leaves the input that did it in build-fuzz/artifacts/.
#   scripts/fuzz.sh [seconds]    (default 120)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}

scripts/install_missing.sh cmake clang libclang-rt-dev

# Debug: the engine's own assertions run too. Warnings are errors, as in the other test builds.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_BUILD_32=OFF -DQUARVEL_WERROR=ON >/dev/null
cmake --build build-fuzz --target command_path_fuzz -j"$(nproc)"

# New inputs go to a working corpus; the committed seeds stay as they are.
mkdir -p build-fuzz/corpus build-fuzz/artifacts
log=build-fuzz/fuzz.log
status=0
build-fuzz/command_path_fuzz build-fuzz/corpus tests/fuzz/corpus \
  -dict=tests/fuzz/uci.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 80 "$log"
  echo "fuzzing failed (status $status); the input is in build-fuzz/artifacts/"
  exit 1
fi
# The last progress line (executions, coverage, corpus) and the final statistics.
grep -E '^#[0-9]+' "$log" | tail -n 1
grep -E '^stat::' "$log"
