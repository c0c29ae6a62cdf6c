#!/usr/bin/env bash
# One entry point for a fresh Debian machine:
#   scripts/veltrona.sh run    install what is missing, build, start the program
#   scripts/veltrona.sh test   install what is missing, build, run every test
#   scripts/veltrona.sh build  install what is missing, build
#   scripts/veltrona.sh setup  install what is missing
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELTRONA_BUILD_DIR:-$root/build}"

# Debian packages the build, the program and the tests need, and what the
# program runs: xdg-open and xdg-email open documents and the mail program,
# pg_dump (postgresql-client, brought by postgresql) backs the server up.
packages=(
  cmake g++ ninja-build pkg-config ccache clang-format
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
  libsqlite3-dev libpq-dev postgresql
  libsodium-dev libgmime-3.0-dev libxlsxwriter-dev libzip-dev libpugixml-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps fonts-dejavu-core
  qpdf poppler-utils
  libjpeg62-turbo-dev fonts-urw-base35 img2pdf libjpeg-turbo-progs
  zbar-tools python3-fonttools
  libcurl4-openssl-dev python3-aiosmtpd openssl
  libsane-dev sane-utils
  xdg-utils
)
# What only the tests need: the office suite that fills binary .doc and .dot
# templates and reads the office files back, a reader to check them, and a
# font with Chinese and Japanese letters for the prints' text checks. The
# program runs without them.
test_packages=(
  libreoffice-writer-nogui libreoffice-calc-nogui antiword fonts-wqy-microhei
)

# Installs the given packages that are missing (the program's when none given).
install_missing() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${packages[@]}")
  local installed missing=()
  # One query for the whole list (packages never seen are simply not listed).
  # dpkg-query exits 1 when it has never heard of one of them: that only
  # means "not installed", so its status must not end the script.
  installed=" $( { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null || true; } |
                awk '$1 == "ii" { printf "%s ", $2 }') "
  for p in "${wanted[@]}"; do
    [[ "$installed" == *" $p "* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "Cannot install them: not running as root and sudo is not available." >&2
      return 1
    }
    sudo=(sudo)
  fi
  if ! "${sudo[@]}" apt-get update -qq; then
    echo "Could not read the package lists (apt-get update failed): check the network and the package sources." >&2
    return 1
  fi
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "Could not install the missing packages (apt-get install failed, see above): ${missing[*]}" >&2
    return 1
  fi
}

# Builds the given targets (all when none). The build tree configures itself
# once; after that Ninja reruns CMake when a CMakeLists.txt changes or a
# source or header is added or removed (the source globs are CONFIGURE_DEPENDS),
# and AUTOMOC then sees the new headers.
do_build() {
  install_missing
  # The folder comes first: the marker below goes into it whatever the
  # configure step made.
  mkdir -p "$build"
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

# A throw-away PostgreSQL server for the tests: its own folder, a free port
# on 127.0.0.1, no password (trust), no fsync; stopped and removed on exit,
# also after a failure. initdb refuses root: as root it runs as the
# "postgres" system user (made when missing).
pg_dir=""; pg_bin=""; pg_as=()
# Room the server's folder may take in memory at its fullest (the run's
# databases live until their program ends).
pg_memory_gb=6
start_test_server() {
  pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
  [ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ] || return 1
  # In memory when there is room: each test database dropped unlinks some
  # three hundred files, which on a busy disk took half a minute for one
  # program's databases.
  local parent="${TMPDIR:-/tmp}" free_kb
  free_kb="$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')"
  [ -d /dev/shm ] && [ -w /dev/shm ] && [ "${free_kb:-0}" -ge $((pg_memory_gb * 1024 * 1024)) ] &&
    parent=/dev/shm
  pg_dir="$(mktemp -d -p "$parent")"
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 ||
      useradd --system --user-group --home-dir /nonexistent --shell /usr/sbin/nologin postgres || return 1
    chown postgres: "$pg_dir"
    pg_as=(runuser -u postgres --)
  fi
  "${pg_as[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -U veltrona_test --auth=trust -E UTF8 --locale=C.UTF-8 \
    >"$pg_dir/initdb.log" 2>&1 || { cat "$pg_dir/initdb.log"; return 1; }
  # Two roles the tests of the server road use: one that must give its
  # password, one turned away; everyone else is trusted.
  cat >"$pg_dir/data/pg_hba.conf" <<'EOF_HBA'
local all all trust
host all vlt_password_test 127.0.0.1/32 scram-sha-256
host all vlt_refused_test 127.0.0.1/32 reject
host all all 127.0.0.1/32 trust
EOF_HBA
  local port
  for port in $(seq 55432 55482); do
    (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && continue # taken
    if "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $pg_dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
        start >/dev/null; then
      export VELTRONA_TEST_PG="host=127.0.0.1 port=$port dbname=postgres user=veltrona_test"
      echo "PostgreSQL test server on 127.0.0.1:$port"
      return 0
    fi
  done
  cat "$pg_dir/server.log" 2>/dev/null
  return 1
}
stop_test_server() {
  [ -n "$pg_dir" ] || return 0
  [ -f "$pg_dir/data/postmaster.pid" ] &&
    "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate stop >/dev/null 2>&1
  rm -rf "$pg_dir"
  pg_dir=""
}

case "${1:-}" in
  setup)
    install_missing "${packages[@]}" "${test_packages[@]}" ;;
  build)
    do_build ;;
  run)
    # Only the program: the tests and benchmarks are built by "test".
    do_build veltrona
    shift
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): starting the program on an invisible virtual screen (Xvfb). Start it from a desktop session to see it."
      exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/veltrona" "$@"
    fi
    exec "$build/bin/veltrona" "$@" ;;
  test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    do_build
    export QT_QPA_PLATFORM=offscreen
    rt="$(mktemp -d)"; chmod 700 "$rt"; export XDG_RUNTIME_DIR="$rt"
    trap 'stop_test_server; rm -rf "$rt"' EXIT
    cd "$build"
    # Two programs per core: most of a program's time is spent waiting, on
    # the test server, on a second process or on a user's pause it plays,
    # and with one per core a third of the cores stood idle.
    lanes=$(($(nproc) * 2))
    if start_test_server; then
      ctest --output-on-failure -j"$lanes"
    else
      echo "PostgreSQL could not be started: the database tests run on SQLite only."
      ctest --output-on-failure -j"$lanes" -LE postgres
    fi ;;
  *)
    echo "usage: $0 run|test|build|setup" >&2; exit 2 ;;
esac
