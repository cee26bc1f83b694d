#!/usr/bin/env bash
# Runs a test program built with -fsanitize=thread (and the programs it starts, built the same way):
# every race report of any of its processes is written to a log; the run fails when the test fails or
# when any report was written.
set -uo pipefail
cd "$(dirname "$0")/.."
logs=$(mktemp -d "${TMPDIR:-/tmp}/rendo-tsan.XXXXXX")
trap 'rm -rf "$logs"' EXIT
# Races only: the embedded engine nests more locks than the deadlock detector can follow (it stops
# the process with a CHECK failure).
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp log_path=$logs/report detect_deadlocks=0 ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
"$@"
status=$?
if compgen -G "$logs/report.*" >/dev/null; then
  cat "$logs"/report.*
  echo "ThreadSanitizer reported the races above" >&2
  exit 1
fi
exit "$status"
