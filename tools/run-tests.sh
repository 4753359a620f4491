#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12 packages), configures,
# builds, starts a throw-away MariaDB server, runs the whole test suite and
# stops the server. Usage: tools/run-tests.sh [ctest args]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config clang-format libgtest-dev libgmock-dev
  libsqlite3-dev sqlite3 libmariadb-dev unixodbc-dev libsqliteodbc odbc-mariadb
  mariadb-server-core mariadb-client-core nlohmann-json3-dev help2man)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends "${missing[@]}"
fi

# The sources are formatted with the repository's .clang-format.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

REGEN_MARIADB_ENV=$(tools/mariadb-test-server.sh start)
export REGEN_MARIADB_ENV
trap 'tools/mariadb-test-server.sh stop "$REGEN_MARIADB_ENV"' EXIT

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
