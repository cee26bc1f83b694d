#!/usr/bin/env bash
# Builds Rendo from scratch and runs every test (windows are drawn offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
rm -rf build build-tsan
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build
scripts/install-udr.sh build  # the engine loads the server plugin from its own folder

# The batch's worker threads under ThreadSanitizer: a build of its own with only what the batch tests
# need, and the batches with two workers. Any data race fails the run; the suppressions name only the
# Firebird client library, which is not instrumented (scripts/tsan.supp says why). The batch with PDFs
# is left out: QProcess starts its children with vfork semantics, which the sanitizer does not support
# (README, "Threads").
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
ninja -C build-tsan batch_test rendo-export
scripts/tsan-run.sh build-tsan/tests/batch_test --gtest_filter='Jobs/BatchJobs.*/2Jobs:-Jobs/BatchJobs.WithPdf*'

# The client/server tests talk to a Firebird server on the loopback address.
scripts/fbserver.sh restart  # a running server would keep the plugin it loaded
trap 'scripts/fbserver.sh stop' EXIT
export RENDO_TEST_SERVER=1
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j2

