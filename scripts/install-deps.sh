#!/usr/bin/env bash
# Installs the Debian packages that one use of the source tree needs:
#
#   scripts/install-deps.sh run    build the program and run it (make run)
#   scripts/install-deps.sh test   that, and build and run the tests and benchmarks (make test)
#   scripts/install-deps.sh fuzz   build the fuzz targets with clang (scripts/fuzz.sh)
#
# Idempotent: asks apt only for what is missing. Works as root or through sudo.
set -euo pipefail

# Compiling anything in the tree, the engine's libraries included.
build=(
  g++ cmake ninja-build make pkg-config
  zlib1g-dev libexpat1-dev
)
# The program: Qt (the SVG module renders the artwork during the build), chmcmd,
# which compiles the help file during the build, the font the look asks for, and
# Xvfb for running it where there is no desktop (scripts/run.sh says how).
program=(
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-svg-dev
  fp-utils
  fonts-dejavu-core
  xvfb xauth
)
# The tests and benchmarks: their libraries, LibreOffice Writer to open what the
# program writes and poppler's pdftoppm to compare the pages it prints, Info-ZIP
# to check archives and to race the benchmarks against, and xdotool for
# scripts/measure-startup.sh.
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libreoffice-writer-nogui poppler-utils
  unzip zip
  xdotool
)
# libFuzzer comes with clang's runtime libraries.
fuzzing=(
  clang libclang-rt-14-dev
)

case "${1:-}" in
  run) packages=("${build[@]}" "${program[@]}") ;;
  test) packages=("${build[@]}" "${program[@]}" "${tests[@]}") ;;
  fuzz) packages=("${build[@]}" "${fuzzing[@]}") ;;
  *)
    echo "usage: $0 run|test|fuzz" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
