#!/usr/bin/env bash
# Builds the library and runs the whole suite three times: a plain build (g++), an
# AddressSanitizer + UndefinedBehaviorSanitizer build and a ThreadSanitizer build (clang).
# Exits non-zero when any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)

run() {  # name, then cmake arguments
  local dir="build${1:+-$1}"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j 2)
}

run "" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
run asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DKV_SANITIZE=address
run tsan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DKV_SANITIZE=thread
