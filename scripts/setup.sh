#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs the main job on a demo installation:
# installs the packages, builds Rendo, creates the stand-in installation ./demo (embedded engine)
# and writes a linkage file there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build
scripts/install-udr.sh build  # the engine loads the server plugin from its own folder

root="$PWD/demo"
rm -rf "$root"
build/tools/rendo-standin --root "$root"
out="$root/Documents/linkage.xml"
CORVIX_ROOT="$root" build/tools/rendo-envelope \
  --company "株式会社コルヴィクス商事" --from 20240401 --to 20250331 --out "$out"
echo "--- $out (Shift_JIS, shown as UTF-8) ---"
iconv -f CP932 -t UTF-8 "$out"
xmllint --noout "$out" && echo "well-formed"
