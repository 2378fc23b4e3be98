#!/usr/bin/env bash
# Installs every Debian package that building, testing and running TARNWICK needs.
# Does nothing when all of them are present; uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config make
  # the source tree's checks
  python3 universal-ctags
  # libraries
  libsdl2-dev libsdl2-mixer-dev liblodepng-dev libjpeg-dev libx11-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libsimdjson-dev rapidjson-dev liblua5.4-dev xvfb xauth
  # the fuzz targets: clang with libFuzzer and the sanitizer runtimes, llvm-symbolizer
  clang libclang-rt-14-dev llvm
  # optional outside programs and the General MIDI sound font
  gifsicle libjpeg-turbo-progs timgm6mb-soundfont
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
