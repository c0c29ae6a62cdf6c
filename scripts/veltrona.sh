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
  local missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

do_build() {
  install_missing
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # Ninja reruns moc only for headers it saw before: a header added since
  # (a new window) would be missed and the link would fail. Make every moc
  # step look again; unchanged files are not compiled again.
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  cmake --build "$build" -j"$(nproc)"
}

case "${1:-}" in
  build)
    do_build ;;
  run)
    do_build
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
