#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures
# and builds into build/. Pass extra CMake options after the script's name.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libfontconfig-dev libfreetype-dev libpng-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang-format xvfb xauth python3 desktop-file-utils appstream
  # The install test validates the metainfo strictly and checks the Debian package.
  appstream-util lintian
  # The installed program takes its fonts from the system.
  fonts-dejavu-core
  # The content checks measure the committed sounds and draw the committed pictures.
  ffmpeg librsvg2-bin
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${SU_BUILD_DIR:-build}
# The project's own builds treat warnings as errors; a packager's build does not.
cmake -S . -B "$build_dir" -G "Unix Makefiles" -DSU_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
