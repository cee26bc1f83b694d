#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs the main job on a demo installation:
# installs the packages, builds Rendo, creates the stand-in installation ./demo (embedded engine)
# and exports the linkage files of its corporation, medical corporation, mid-year start and short
# year with the headless command, as the wizard's Finish would.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build
scripts/install-udr.sh build  # the engine loads the server plugin from its own folder

root="$PWD/demo"
rm -rf "$root"
build/programs/rendo-standin --root "$root"
data="$root/ProgramData/CorvixZaimu/data"
for rec in 0001 0002 0004 0005; do
  out="$root/Documents/linkage-$rec.xml"
  # 管理者 (login code 10) of the demo installation; the password never goes on the command line.
  CORVIX_ROOT="$root" RENDO_PASSWORD=admin build/programs/rendo-export \
    --operator 10 --data "$data/$rec" --output "$out"
  xmllint --noout "$out" && echo "  well-formed"
done
out="$root/Documents/linkage-0001.xml"
echo "--- $out (Shift_JIS, shown as UTF-8, first 40 lines) ---"
xmllint --format "$out" | iconv -f CP932 -t UTF-8 | head -40
