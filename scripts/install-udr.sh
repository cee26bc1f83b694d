#!/usr/bin/env bash
# Installs the server plugin (librendo_udr.so) into Firebird's UDR folder, where both the embedded
# engine and the server load it. Run after the build, as root.
#   scripts/install-udr.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
udr=/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/udr
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
"${SUDO[@]}" install -d "$udr"
"${SUDO[@]}" install -m 0644 "$build/schema/udr/librendo_udr.so" "$udr/librendo_udr.so"
