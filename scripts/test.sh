#!/usr/bin/env bash
# Builds the library and runs the whole suite three times: a plain build (g++), an
# AddressSanitizer + UndefinedBehaviorSanitizer build and a ThreadSanitizer build (clang);
# then builds only the fuzz targets (clang, ASan + UBSan) and runs each for 30 seconds.
# Exits non-zero when any build, test or fuzz run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)

# ccache, where installed, makes a second run of this script rebuild only what changed.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

run() {  # name, then cmake arguments
  local dir="build${1:+-$1}"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j 2)
}

# The sanitizer builds keep line tables only: their reports still name file and line, and the
# objects and links shrink to a fraction.
sanitizer_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
                 -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG")
run "" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
run asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DKV_SANITIZE=address "${sanitizer_flags[@]}"
run tsan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DKV_SANITIZE=thread "${sanitizer_flags[@]}"
bash scripts/fuzz.sh 30
