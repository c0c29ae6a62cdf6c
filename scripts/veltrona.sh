#!/usr/bin/env bash
# One entry point for a fresh Debian machine:
#   scripts/veltrona.sh run    install what is missing, build, start the program
#   scripts/veltrona.sh test   install what is missing, build, run every test
#   scripts/veltrona.sh build  install what is missing, build
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELTRONA_BUILD_DIR:-$root/build}"
# ccache (when present) shares objects between checkouts of the tree.
export CCACHE_BASEDIR="$root"

# Debian packages the build, the program and the tests need.
packages=(
  cmake g++ ninja-build pkg-config ccache
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
  libsqlite3-dev libpq-dev postgresql
  libsodium-dev libgmime-3.0-dev libxlsxwriter-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps fonts-dejavu-core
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

# A throw-away PostgreSQL server for the tests: its own folder, a free port
# on 127.0.0.1, no password (trust), no fsync; stopped and removed on exit,
# also after a failure. initdb refuses root: as root it runs as the
# "postgres" system user (made when missing).
pg_dir=""; pg_bin=""; pg_as=()
start_test_server() {
  pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
  [ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ] || return 1
  pg_dir="$(mktemp -d)"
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
    trap 'stop_test_server; rm -rf "$rt"' EXIT
    cd "$build"
    if start_test_server; then
      ctest --output-on-failure -j"$(nproc)"
    else
      echo "PostgreSQL could not be started: the database tests run on SQLite only."
      ctest --output-on-failure -j"$(nproc)" -LE postgres
    fi ;;
  *)
    echo "usage: $0 run|test|build" >&2; exit 2 ;;
esac
