#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12 packages), configures,
# builds, starts a throw-away MariaDB server, runs the whole test suite and
# stops the server (under CI, CI=true, the clang-tidy pass runs beside the
# tests); under CI, or with REGENERATOR_SANITIZE=ON, runs
# the suite once more in a build instrumented by AddressSanitizer and
# UndefinedBehaviorSanitizer (REGENERATOR_SANITIZE=OFF leaves it out).
# Usage: tools/run-tests.sh [ctest args]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config clang-format clang-tidy libgtest-dev libgmock-dev
  libsqlite3-dev sqlite3 libicu-dev libmariadb-dev unixodbc-dev libsqliteodbc odbc-mariadb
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

# Objects are found in the cache by paths relative to the sources, so that a
# fresh clone in another folder reuses those of earlier builds on this machine.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

if [ "${CI:-}" = true ]; then
  sanitize=${REGENERATOR_SANITIZE:-ON}
else
  sanitize=${REGENERATOR_SANITIZE:-OFF}
fi

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGENERATOR_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# clang-tidy (.clang-tidy) on the program's sources; any finding fails. A
# whole pass takes several minutes on two cores, so once one has passed, only
# the sources changed since its commit (and those that include a changed
# header) are checked again; a new build folder, or a change of .clang-tidy,
# checks them all.
tidy_ok="$build/clang-tidy.ok"
tidy_since=$(cat "$tidy_ok" 2>/dev/null || true)
tidy_sources() {
  if [ -z "$tidy_since" ] || ! git cat-file -e "$tidy_since^{commit}" 2>/dev/null ||
    ! git diff --quiet "$tidy_since" -- .clang-tidy; then
    git ls-files --cached --others --exclude-standard -- 'src/*.cpp'
    return
  fi
  { git diff --name-only "$tidy_since" -- src; git ls-files --others --exclude-standard -- src; } |
    sort -u | while read -r f; do
      case $f in
        *.cpp) [ ! -f "$f" ] || echo "$f" ;;
        *.h) git grep -l --untracked -F "\"${f#src/}\"" -- 'src/*.cpp' || true ;;
      esac
    done | sort -u
}
mapfile -t tidy_files < <(tidy_sources)
printf '%s\n' "${tidy_files[@]}" >"$build/clang-tidy.files"
# The commit whose sources this pass checks, when the tree holds no change.
tidy_head=
if git diff --quiet HEAD -- src .clang-tidy && [ -z "$(git ls-files --others --exclude-standard -- src)" ]; then
  tidy_head=$(git rev-parse HEAD)
fi
tidy_log="$build/clang-tidy.log"
tidy_pid=
tidy_run() {
  [ ! -s "$build/clang-tidy.files" ] ||
    xargs -r -a "$build/clang-tidy.files" -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
}
# Under CI the pass runs at the lowest priority beside the plain suite (below);
# elsewhere it runs now, before the tests.
if [ "${CI:-}" != true ]; then
  tidy_run
  [ -z "$tidy_head" ] || echo "$tidy_head" >"$tidy_ok"
fi

REGEN_MARIADB_ENV=$(tools/mariadb-test-server.sh start)
export REGEN_MARIADB_ENV
build_san=${BUILD_DIR_SANITIZE:-$build-sanitize}
san_pid=
finish() {
  [ -z "$san_pid" ] || kill -- "-$san_pid" 2>/dev/null || true
  [ -z "$tidy_pid" ] || kill -- "-$tidy_pid" 2>/dev/null || true
  tools/mariadb-test-server.sh stop "$REGEN_MARIADB_ENV"
}
trap finish EXIT

# The instrumented tree is built at the lowest priority while the plain suite
# runs: the tests mostly wait (locks, time-outs, child programs) and keep the
# processor they need. GCC 12 reports false positives on instrumented code, so
# warnings stay warnings there.
if [ "$sanitize" = ON ]; then
  cmake -S . -B "$build_san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGENERATOR_SANITIZE=ON >/dev/null
  setsid nice -n 19 cmake --build "$build_san" -j "$(nproc)" >"$build_san/build.log" 2>&1 &
  san_pid=$!
fi

if [ "${CI:-}" = true ]; then
  export -f tidy_run
  export build
  setsid nice -n 19 bash -c tidy_run >"$tidy_log" 2>&1 &
  tidy_pid=$!
fi

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?

if [ -n "$tidy_pid" ]; then
  tidy_status=0
  wait "$tidy_pid" || tidy_status=$?
  tidy_pid=
  if [ "$tidy_status" -ne 0 ]; then
    echo "clang-tidy found problems (exit status $tidy_status):" >&2
    cat "$tidy_log" >&2
    status=1
  elif [ -n "$tidy_head" ]; then
    echo "$tidy_head" >"$tidy_ok"
  fi
fi
[ "$status" -eq 0 ] || exit "$status"

# The whole suite once more under the sanitizers. The program's children
# inherit the options: a leak or undefined behaviour fails the test that met it.
if [ "$sanitize" = ON ]; then
  if ! wait "$san_pid"; then
    san_pid=
    cat "$build_san/build.log" >&2
    exit 1
  fi
  san_pid=
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build_san" --output-on-failure -j "$(nproc)" "$@"
fi
