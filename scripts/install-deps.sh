#!/usr/bin/env bash
# Installs the Debian packages Quorvane needs to build, run and test, only
# when some are missing. Safe to run repeatedly.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config ccache
  qt6-base-dev qt6-serialport-dev qt6-speech-dev qt6-declarative-dev
  libqt6texttospeech6 qt6-qpa-plugins
  qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng
  flite1-dev qt6-multimedia-dev
  libsqlite3-dev sqlite3 libsqlitecpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev socat dbus-daemon
  clang libclang-rt-14-dev clang-format clang-tidy lld
  libxcb1-dev
  xvfb xauth x11-utils imagemagick openbox
  fonts-dejavu-core
  python3-fonttools
  pulseaudio pulseaudio-utils sox
  desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
