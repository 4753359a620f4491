#!/usr/bin/env bash
# A throw-away MariaDB server for the tests of the MariaDB provider.
#
#   tools/mariadb-test-server.sh start         starts one; prints the path of its env file
#   tools/mariadb-test-server.sh stop [FILE]   stops the server of that env file (default:
#                                              $REGEN_MARIADB_ENV) and removes its folder
#
# The server lives in a fresh folder under $TMPDIR (or /tmp), runs as the current user, and
# listens only on a unix socket in that folder and on a free loopback port. It holds the
# database regen_test and the user regen, whose password is drawn anew for every start and
# is good for that database and for the databases it makes whose names begin with "regen_"
# (a test that needs a database of its own makes one and drops it). The env file (mode 600) holds, as NAME='value' lines:
# REGEN_MARIADB_SOCKET, REGEN_MARIADB_HOST, REGEN_MARIADB_PORT, REGEN_MARIADB_USER,
# REGEN_MARIADB_PASSWORD, REGEN_MARIADB_DATABASE, REGEN_MARIADB_DIR and REGEN_MARIADB_PID.
# Typical use:  export REGEN_MARIADB_ENV=$(tools/mariadb-test-server.sh start)
set -euo pipefail

readonly database=regen_test
readonly user=regen
readonly wait_seconds=30

say() { echo "mariadb-test-server: $*" >&2; }
die() {
  say "$*"
  exit 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    command -v sudo >/dev/null || die "not root and no sudo to install: $*"
    sudo "$@"
  fi
}

# The server and client programs without the packaged system service, which would start a
# second server of its own.
install_server() {
  local missing=()
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] || missing+=(mariadb-server-core)
  command -v mariadb >/dev/null || missing+=(mariadb-client-core)
  if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    as_root apt-get update -q >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      "${missing[@]}" >&2
  fi
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local port tries=0
  while ((tries < 50)); do
    port=$((20000 + RANDOM % 40000))
    if ! port_in_use "$port"; then
      echo "$port"
      return 0
    fi
    tries=$((tries + 1))
  done
  die "no free loopback port found"
}

# Kills the server of `pid` (TERM, then KILL after a bounded wait).
stop_process() {
  local pid=$1 waited=0
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null && ((waited < wait_seconds * 10)); do
      sleep 0.1
      waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
}

start() {
  install_server
  local mariadbd
  mariadbd=$(command -v mariadbd || echo /usr/sbin/mariadbd)

  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/regen-mariadb.XXXXXXXX")
  chmod 700 "$dir"
  case "$dir" in
    *\'* | *[[:space:]]*) rm -rf -- "$dir" && die "the temporary folder must not hold quotes or blanks: $dir" ;;
  esac
  local pid=""
  # On any failure below, nothing stays behind: neither a server nor the folder.
  trap '[ -n "$pid" ] && stop_process "$pid"; rm -rf -- "$dir"' EXIT
  trap 'exit 1' INT TERM HUP

  local password
  password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
  [ ${#password} -ge 16 ] || die "could not draw a password"

  local run_as=()
  [ "$(id -u)" -eq 0 ] && run_as=(--user=root)

  # The database and the user are made while the system tables are created, so that the
  # server is ready as soon as it answers. root logs in only through the socket, as the
  # operating system's user who started it. PROCESS lets the tests watch the lock waits of
  # their own transactions.
  cat >"$dir/init.sql" <<SQL
FLUSH PRIVILEGES;
CREATE DATABASE $database CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON $database.* TO '$user'@'localhost';
GRANT ALL PRIVILEGES ON $database.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`regen\\_%\`.* TO '$user'@'localhost';
GRANT ALL PRIVILEGES ON \`regen\\_%\`.* TO '$user'@'127.0.0.1';
GRANT PROCESS ON *.* TO '$user'@'localhost';
GRANT PROCESS ON *.* TO '$user'@'127.0.0.1';
SQL
  chmod 600 "$dir/init.sql"
  say "initialising $dir/data"
  if ! mariadb-install-db --no-defaults --datadir="$dir/data" "${run_as[@]}" \
    --auth-root-authentication-method=socket --skip-test-db --skip-name-resolve \
    --lower_case_table_names=1 --extra-file="$dir/init.sql" >"$dir/install.log" 2>&1; then
    tail -n 20 "$dir/install.log" >&2
    die "mariadb-install-db failed"
  fi
  rm -f -- "$dir/init.sql"

  cat >"$dir/client.cnf" <<CNF
[client]
user=$user
password=$password
socket=$dir/mysqld.sock
CNF
  chmod 600 "$dir/client.cnf"

  # The server's work files (a large result read through a cursor) stay in its own folder,
  # out of reach of whatever cleans the shared temporary folder.
  mkdir -p "$dir/tmp"

  local port attempt=0 ready=""
  while [ -z "$ready" ] && ((attempt < 3)); do
    attempt=$((attempt + 1))
    port=$(free_port)
    : >"$dir/error.log"
    setsid "$mariadbd" --no-defaults "${run_as[@]}" --datadir="$dir/data" \
      --lower_case_table_names=1 --skip-networking=0 --bind-address=127.0.0.1 --port="$port" \
      --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
      --tmpdir="$dir/tmp" --skip-name-resolve --innodb-buffer-pool-size=64M --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci </dev/null >/dev/null 2>&1 &
    pid=$!
    local waited=0
    while [ -z "$ready" ] && kill -0 "$pid" 2>/dev/null && ((waited < wait_seconds * 10)); do
      if mariadb --defaults-file="$dir/client.cnf" --protocol=tcp --host=127.0.0.1 \
        --port="$port" --connect-timeout=2 -e "SELECT 1" "$database" >/dev/null 2>&1; then
        ready=yes
      else
        sleep 0.1
        waited=$((waited + 1))
      fi
    done
    if [ -z "$ready" ]; then
      stop_process "$pid"
      pid=""
      # Another program may have taken the port between the check and the start.
      grep -q "Address already in use" "$dir/error.log" || break
    fi
  done
  if [ -z "$ready" ]; then
    tail -n 20 "$dir/error.log" >&2
    die "the server did not answer within $wait_seconds s"
  fi
  [ -s "$dir/mysqld.pid" ] && pid=$(cat "$dir/mysqld.pid")

  local env_file="$dir/server.env"
  (
    umask 077
    cat >"$env_file" <<ENV
REGEN_MARIADB_SOCKET='$dir/mysqld.sock'
REGEN_MARIADB_HOST='127.0.0.1'
REGEN_MARIADB_PORT='$port'
REGEN_MARIADB_USER='$user'
REGEN_MARIADB_PASSWORD='$password'
REGEN_MARIADB_DATABASE='$database'
REGEN_MARIADB_DIR='$dir'
REGEN_MARIADB_PID='$pid'
ENV
  )
  trap - EXIT INT TERM HUP
  say "server $pid ready on 127.0.0.1:$port and $dir/mysqld.sock"
  echo "$env_file"
}

# Reads one NAME='value' line of the env file.
env_value() {
  local file=$1 name=$2 line
  line=$(grep -m1 "^$name=" "$file" || true)
  line=${line#*=}
  line=${line#\'}
  echo "${line%\'}"
}

stop() {
  local env_file=${1:-${REGEN_MARIADB_ENV:-}}
  [ -n "$env_file" ] || die "stop: give the env file printed by start (or set REGEN_MARIADB_ENV)"
  [ -f "$env_file" ] || die "stop: no env file $env_file"
  local dir pid
  dir=$(env_value "$env_file" REGEN_MARIADB_DIR)
  pid=$(env_value "$env_file" REGEN_MARIADB_PID)
  # Only a folder that start made is removed.
  case "$(basename -- "$dir")" in
    regen-mariadb.*) ;;
    *) die "stop: $env_file does not name a folder made by start" ;;
  esac
  [ "$(cd -- "$(dirname -- "$env_file")" && pwd -P)" = "$(cd -- "$dir" && pwd -P)" ] ||
    die "stop: $env_file does not lie in the folder it names"
  [[ "$pid" =~ ^[0-9]+$ ]] || die "stop: no server process in $env_file"
  # A server that is gone may have left its number to another program.
  if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mariadbd ]; then
    stop_process "$pid"
  fi
  rm -rf -- "$dir"
  say "server $pid stopped, $dir removed"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *)
    echo "usage: $0 start | stop [ENV_FILE]" >&2
    exit 2
    ;;
esac
