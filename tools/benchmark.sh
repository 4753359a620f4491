#!/usr/bin/env bash
# Measures a run of Regenerator on table CTC of sample installations against
# the floor of the same work (benchmark_plancher): rows per second, peak
# resident memory (and on SQLite peak WAL size) of each, and the ratios
# between them.
# Usage: tools/benchmark.sh [rows...]             on SQLite (default: 100000 1000000)
#        tools/benchmark.sh --mariadb [rows...]   on MariaDB (default: 100000): the server
#            of the env file named by REGEN_MARIADB_ENV, or else a throw-away server that
#            the script starts and stops (tools/mariadb-test-server.sh)
# BUILD_DIR names the build folder (build-bench by default, RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."

mariadb=""
if [ "${1:-}" = "--mariadb" ]; then
  mariadb=yes
  shift
fi
case "${1:-}" in
  -h | --help)
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
tailles=("$@")
for n in "${tailles[@]}"; do
  [[ "$n" =~ ^[0-9]+$ ]] || {
    echo "benchmark.sh: a number of rows is expected, not '$n' (--help)" >&2
    exit 2
  }
done
if ((${#tailles[@]} == 0)); then
  if [ -n "$mariadb" ]; then tailles=(100000); else tailles=(100000 1000000); fi
fi

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGENERATOR_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target regenerator installation_exemple benchmark_plancher >/dev/null
bin=$(pwd)/$build
outil=$bin/tools/benchmark_plancher

travail=$(mktemp -d "${TMPDIR:-/tmp}/regen-benchmark.XXXXXX")
serveur=""          # the env file of the MariaDB server
serveur_lance=""    # set when this script started it
bases=()            # the databases made on it
nettoie() {
  local b
  if [ -n "$serveur" ]; then
    for b in "${bases[@]}"; do
      "$outil" supprime-base --mariadb "$serveur" "$b" || true
    done
    [ -z "$serveur_lance" ] || tools/mariadb-test-server.sh stop "$serveur" || true
  fi
  rm -rf "$travail"
}
trap nettoie EXIT
trap 'exit 1' INT TERM HUP

if [ -n "$mariadb" ]; then
  if [ -n "${REGEN_MARIADB_ENV:-}" ]; then
    serveur=$REGEN_MARIADB_ENV
  else
    serveur=$(tools/mariadb-test-server.sh start)
    serveur_lance=yes
  fi
fi

# The own identifier range of the sample volume, as a run narrows CTC to it.
bas=0
haut=999999

# A fresh sample installation: its settings hold absolute paths, so a copy
# would still point at the original.
installe() {
  local options=()
  if [ -n "$serveur" ]; then
    # Each case writes MVTS_OVAN: a database of its own.
    local base
    base=regen_bench_$$_$(basename "$1" | tr -c 'a-zA-Z0-9\n' _)
    bases+=("$base")
    options=(--mariadb "$serveur" --mariadb-base "$base")
  fi
  "$bin/tools/installation_exemple" "$1" --lignes "$2" --pwd benchmark "${options[@]}" >/dev/null
}

# The database of a sample installation on MariaDB.
base_de() { echo "regen_bench_$$_$(basename "$1" | tr -c 'a-zA-Z0-9\n' _)"; }

# Prints "secondes memoire_ko wal_max_octets lignes" of one measured command.
valeurs() {
  local mesure=$1 lignes=$2
  awk -v l="$lignes" '{for (i = 1; i <= NF; i++) {split($i, kv, "="); v[kv[1]] = kv[2]}}
    END {if (v["statut"] != 0) exit 1; print v["secondes"], v["memoire_ko"], v["wal_max_octets"], l}' \
    <<<"$mesure"
}

mesure_regenerator() {
  local racine=$1
  local m
  m=$(cd "$racine" && REGENERATOR_HOME=$racine/programme LC_ALL=C \
    "$outil" mesure --wal "$racine/volume1/prospects.mdb-wal" -- \
    "$bin/src/regenerator" volume=VOLUME1 tbls=CTC ini=ovan.ini,OVAN-CONTACT modul=1 \
    utl=ADMIN pwd=benchmark sel=TOUS silencieu)
  local lignes
  lignes=$(iconv -f WINDOWS-1252 -t UTF-8 "$racine/programme/Regenerator.jrn" |
    sed -n 's/.*Génére \([0-9]*\) lignes pour la table CTC.*/\1/p' | tail -1)
  valeurs "$m" "$lignes"
}

mesure_outil() {
  local racine=$1 mode=$2 synchrone=$3
  local sortie
  if [ -n "$serveur" ]; then
    sortie=$("$outil" mesure -- "$outil" "$mode" --mariadb "$serveur" "$(base_de "$racine")" \
      "$racine/volume1/prospects/Ovan.Mvt" CTC "$bas" "$haut")
  else
    sortie=$("$outil" mesure --wal "$racine/volume1/prospects.mdb-wal" -- "$outil" "$mode" \
      "$racine/volume1/prospects.mdb" "$racine/volume1/prospects/Ovan.Mvt" CTC "$bas" "$haut" \
      "$synchrone")
  fi
  local lignes
  lignes=$(sed -n 's/^lignes=//p' <<<"$sortie")
  valeurs "$(grep '^secondes=' <<<"$sortie")" "$lignes"
}

debit() { awk '{printf "%.0f", $4 / $1}' <<<"$1"; }
memoire_mo() { awk '{printf "%.1f", $2 / 1024}' <<<"$1"; }
wal_mo() { awk '{printf "%.1f", $3 / 1048576}' <<<"$1"; }

echo "Machine : $(nproc) coeurs, $(free -g | awk '/^Mem:/{print $2}') Go, $(uname -sr)"
if [ -n "$serveur" ]; then
  if [ -n "$serveur_lance" ]; then
    echo "Serveur jetable : $("$(command -v mariadbd || echo /usr/sbin/mariadbd)" --version)"
  else
    echo "Serveur de $serveur"
  fi
  echo "Client libmariadb $(pkg-config --modversion libmariadb)"
  cas_mesures=(regenerator plancher ensemble)
else
  echo "SQLite $(pkg-config --modversion sqlite3)"
  cas_mesures=(regenerator plancher plancher_full ensemble)
fi
declare -A memoire_regen
for n in "${tailles[@]}"; do
  echo
  echo "== CTC, $n lignes dans la table"
  declare -A r=()
  for cas in "${cas_mesures[@]}"; do
    racine=$travail/$cas-$n
    installe "$racine" "$n"
    case $cas in
      regenerator) r[$cas]=$(mesure_regenerator "$racine") ;;
      plancher) r[$cas]=$(mesure_outil "$racine" plancher NORMAL) ;;
      plancher_full) r[$cas]=$(mesure_outil "$racine" plancher FULL) ;;
      ensemble) r[$cas]=$(mesure_outil "$racine" ensemble NORMAL) ;;
    esac
    printf '  %-32s %8s lignes %8.2f s %9s lignes/s  memoire max %6s Mo' \
      "$(case $cas in
        regenerator) echo "regenerator" ;;
        plancher) [ -n "$serveur" ] && echo "plancher (autocommit)" ||
          echo "plancher (synchronous=NORMAL)" ;;
        plancher_full) echo "plancher (synchronous=FULL)" ;;
        ensemble) echo "ensemble (INSERT ... SELECT)" ;;
      esac)" \
      "$(awk '{print $4}' <<<"${r[$cas]}")" "$(awk '{print $1}' <<<"${r[$cas]}")" \
      "$(debit "${r[$cas]}")" "$(memoire_mo "${r[$cas]}")"
    if [ -n "$serveur" ]; then
      echo
    else
      printf '  WAL max %6s Mo\n' "$(wal_mo "${r[$cas]}")"
    fi
  done
  if cmp -s "$travail/regenerator-$n/volume1/prospects/Ovan.Mvt" \
    "$travail/plancher-$n/volume1/prospects/Ovan.Mvt"; then
    echo "  fichiers des mouvements de regenerator et du plancher : identiques"
  else
    echo "  fichiers des mouvements de regenerator et du plancher : DIFFERENTS"
  fi
  if [ -n "$serveur" ]; then
    awk -v a="$(debit "${r[regenerator]}")" -v b="$(debit "${r[plancher]}")" \
      'BEGIN {printf "  regenerator / plancher : %.3f\n", a / b}'
  else
    awk -v a="$(debit "${r[regenerator]}")" -v b="$(debit "${r[plancher]}")" \
      -v c="$(debit "${r[plancher_full]}")" \
      'BEGIN {printf "  regenerator / plancher : %.3f   regenerator / plancher FULL : %.3f\n", a / b, a / c}'
  fi
  memoire_regen[$n]=$(awk '{print $2}' <<<"${r[regenerator]}")
  if [ -n "$serveur" ]; then
    for cas in "${cas_mesures[@]}"; do
      "$outil" supprime-base --mariadb "$serveur" "$(base_de "$travail/$cas-$n")"
    done
  fi
  rm -rf "$travail"/*-"$n"
done

if ((${#tailles[@]} > 1)); then
  petite=${tailles[0]}
  grande=${tailles[${#tailles[@]} - 1]}
  echo
  awk -v p="${memoire_regen[$petite]}" -v g="${memoire_regen[$grande]}" \
    -v np="$petite" -v ng="$grande" \
    'BEGIN {printf "Memoire max de regenerator : %d lignes / %d lignes = %.3f\n", ng, np, g / p}'
fi
