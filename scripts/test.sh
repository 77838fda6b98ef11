#!/usr/bin/env bash
# Installs what the tests need where it is missing, then builds and runs every test:
# the release build (64- and 32-bit) and the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_missing.sh cmake g++ g++-multilib libgtest-dev stockfish python3
export PATH="$PATH:/usr/games" # Debian puts stockfish there

jobs=$(nproc)
# Warnings fail the test builds (only these: the plain build of the README keeps them warnings).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUARVEL_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs") 2>&1 | tee build/ctest-summary.log

# The sanitizers watch the 64-bit debug build; the 32-bit one is covered by the release run.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON -DQUARVEL_BUILD_32=OFF -DQUARVEL_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs") 2>&1 | tee build-asan/ctest-summary.log

# A bounded fuzzing run of the command path (clang, libFuzzer, ASan/UBSan); a longer one is
# scripts/fuzz.sh SECONDS.
scripts/fuzz.sh "${FUZZ_SECONDS:-120}"

# One closing line for both test runs and the fuzzing run (a failure has ended the script before).
ran=1
for n in $(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' build/ctest-summary.log build-asan/ctest-summary.log); do
  ran=$((ran + n))
done
echo "test.sh: $ran passed, 0 failed"
