#!/usr/bin/env bash
# Installs the Debian packages KALVO needs to build and test, when missing.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ qt6-base-dev libx11-dev xvfb libmp3lame-dev libmp3lame0 googletest libgtest-dev libgmock-dev libbenchmark-dev ffmpeg libpulse0 pkg-config libtag1-dev clang libclang-rt-14-dev libflac-dev flac libdiscid-dev libebur128-dev appstream desktop-file-utils)
# "scripts/deps.sh package": also what building the Debian package
# (dpkg-shlibdeps, file) and checking it (scripts/check-package.sh) need.
# "scripts/deps.sh kernel": the real-kernel test (QEMU, Debian's kernel,
# busybox and the reference tools it compares against).
# "scripts/deps.sh bench": the peers the benchmarks measure against.
for group in "$@"; do
  case "$group" in
    package) PACKAGES+=(dpkg-dev file lintian appstream desktop-file-utils man-db) ;;
    kernel) PACKAGES+=(qemu-system-x86 linux-image-amd64 busybox-static sg3-utils libcdio-utils cpio kmod) ;;
    bench) PACKAGES+=(cdparanoia cd-paranoia lame) ;;
    *) echo "deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Please install as root: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
