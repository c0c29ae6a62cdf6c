#!/usr/bin/env bash
# One entry point for a fresh Debian machine:
#   scripts/veltrona.sh run    install what is missing, build, start the program
#   scripts/veltrona.sh test   install what is missing, build, run every test
#   scripts/veltrona.sh build  install what is missing, build
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELTRONA_BUILD_DIR:-$root/build}"

# Debian packages the build, the program and the tests need.
packages=(
  cmake g++ ninja-build pkg-config ccache
  qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n
  libsodium-dev libgmime-3.0-dev libxlsxwriter-dev libzip-dev libpugixml-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps fonts-dejavu-core
  qpdf poppler-utils
)

install_missing() {
  local installed missing=()
  # One query for the whole list (packages never seen are simply not listed).
  installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
                awk '$1 == "ii" { printf "%s ", $2 }') "
  for p in "${packages[@]}"; do
    [[ "$installed" == *" $p "* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds the given targets (all when none). The build tree configures itself
# once; after that Ninja reruns CMake when a CMakeLists.txt changes or a
# source or header is added or removed (the source globs are CONFIGURE_DEPENDS),
# and AUTOMOC then sees the new headers.
do_build() {
  install_missing
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  elif [ ! -f "$build/.moc-follows-sources" ]; then
    # A tree made before the moc steps followed the source lists: one full
    # moc pass, once.
    find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  fi
  touch "$build/.moc-follows-sources"
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build" -j"$(nproc)" "${targets[@]}"
}

case "${1:-}" in
  build)
    do_build ;;
  run)
    # Only the program: the tests and benchmarks are built by "test".
    do_build veltrona
    shift
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found: starting the program on a virtual screen (Xvfb)."
      exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/veltrona" "$@"
    fi
    exec "$build/bin/veltrona" "$@" ;;
  test)
    do_build
    export QT_QPA_PLATFORM=offscreen
    rt="$(mktemp -d)"; chmod 700 "$rt"; export XDG_RUNTIME_DIR="$rt"
    cd "$build"
    ctest --output-on-failure -j"$(nproc)" ;;
  *)
    echo "usage: $0 run|test|build" >&2; exit 2 ;;
esac
