#!/usr/bin/env bash
# The readers of untrusted input under libFuzzer: each harness runs from its seed corpus for a
# bounded time (20 seconds each, two harnesses at a time: about five minutes in all on two cores,
# a cold build included) and any crash, sanitizer report or broken property fails the run. A longer
# session: scripts/fuzz SECONDS [HARNESS...].
set -euo pipefail
cd "$(dirname "$0")/../.."
ROVENDAL_FUZZ_PARALLEL=${ROVENDAL_FUZZ_PARALLEL:-2} exec bash scripts/fuzz "${ROVENDAL_FUZZ_SECONDS:-20}"
