#!/usr/bin/env bash
# The long fuzz run: every target for 10 minutes (or the seconds given), building on the
# corpus earlier runs left in build-fuzz/corpus. Prints executions and coverage per target.
set -euo pipefail
# Each long run starts from a new random seed, to reach further than the fixed one of the
# test script.
FUZZ_SEED=${FUZZ_SEED:-0} exec bash "$(dirname "$0")/fuzz.sh" "${1:-600}"
