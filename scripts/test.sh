#!/usr/bin/env bash
# Builds Rendo from scratch and runs every test (windows are drawn offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
rm -rf build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build
scripts/install-udr.sh build  # the engine loads the server plugin from its own folder
# The client/server tests talk to a Firebird server on the loopback address.
scripts/fbserver.sh restart  # a running server would keep the plugin it loaded
trap 'scripts/fbserver.sh stop' EXIT
export RENDO_TEST_SERVER=1
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j2
