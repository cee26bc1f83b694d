#!/usr/bin/env bash
# Installs the Debian 12 packages Rendo needs to build, test and run. Does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-translations-l10n libxml2-dev libxml2-utils
  # the commands' Japanese catalogue: lupdate and lrelease, and their CMake functions
  qt6-l10n-tools qt6-tools-dev
  libgtest-dev libgmock-dev
  xdg-user-dirs fonts-ipafont-gothic poppler-utils
  # a real X server with a window manager for the tests of windows on a desktop
  xvfb openbox wmctrl
  firebird3.0-server firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libboost-dev libssl-dev
  # the Debian package: its man pages, icons and animation, and its check
  help2man librsvg2-bin graphicsmagick lintian desktop-file-utils bash-completion man-db adduser strace procps
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The package starts no server here; the scripts start one when they need it.
