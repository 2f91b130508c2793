#!/usr/bin/env bash
# Installs the Debian packages the suite needs. "--test" adds the test tools;
# "--windows" installs only what the Windows cross build and its run under Wine need.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config
          qt6-base-dev qt6-pdf-dev qt6-svg-dev libgl-dev zlib1g-dev libssl-dev
          shared-mime-info xdg-utils fonts-dejavu-core)
if [[ "${1:-}" == "--windows" ]]; then
  packages=(g++-mingw-w64-x86-64-posix wine libz-mingw-w64-dev googletest)
elif [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-tidy clang-format libclang-rt-14-dev
             xvfb xauth trash-cli p7zip-full zip unzip jdupes bfs ripgrep python3 findutils grep bleachbit
             desktop-file-utils appstream dpkg-dev file man-db)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
