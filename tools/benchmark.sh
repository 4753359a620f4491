#!/usr/bin/env bash
# Measures Regenerator on sample installations, one movement at a time and by
# chunks (lot=1000, lot=10000), against what the same client libraries do at
# least (benchmark_plancher): the per-row floor, the chunked floors (a
# transaction and one locked write per chunk, multi-row INSERTs) and the
# set-based INSERT ... SELECT with one buffered write. Table CTC at each size,
# then a wide table LRG (30 columns of mixed types, a 2 KB text and a 40 KB
# blob per row). Every case runs on a fresh installation; the cases are
# interleaved, each repeated; the script checks that every case wrote the same
# MVTS_OVAN rows and the same multiset of records, and prints rows per second,
# peak memory, peak WAL (SQLite) and the median of each ratio.
# Usage: tools/benchmark.sh [--sqlite | --mariadb] [--repetitions N] [--large N]
#                           [--cas CASE,...] [ROWS...]
#   default: SQLite and MariaDB, 3 repetitions, 10000 100000 1000000 rows in
#   CTC, 2000 rows in LRG (--large 0: no wide table). MariaDB: the server of
#   the env file named by REGEN_MARIADB_ENV, or else a throw-away server that
#   the script starts and stops (tools/mariadb-test-server.sh). --cas keeps
#   some of the cases: regenerator, regenerator_lot1000, regenerator_lot10000,
#   plancher, plancher_lot1000, plancher_lot10000, ensemble.
# BUILD_DIR names the build folder, absolute or relative to the repository
# (build-bench by default, configured RelWithDebInfo when it is new).
set -euo pipefail
depart=$(pwd)
cd "$(dirname "$0")/.."

bases_choisies=(sqlite mariadb)
cas_choisis=()
repetitions=3
large=2000
tailles=()
while (($# > 0)); do
  case $1 in
    -h | --help)
      awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0"
      exit 0
      ;;
    --sqlite) bases_choisies=(sqlite) ;;
    --cas)
      IFS=, read -r -a cas_choisis <<<"${2:-}"
      shift
      ;;
    --mariadb) bases_choisies=(mariadb) ;;
    --repetitions | --large)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || {
        echo "benchmark.sh: $1 expects a number (--help)" >&2
        exit 2
      }
      if [ "$1" = --large ]; then large=$2; else repetitions=$2; fi
      shift
      ;;
    *)
      [[ "$1" =~ ^[0-9]+$ ]] || {
        echo "benchmark.sh: a number of rows is expected, not '$1' (--help)" >&2
        exit 2
      }
      tailles+=("$1")
      ;;
  esac
  shift
done
((repetitions >= 1)) || {
  echo "benchmark.sh: at least one repetition (--help)" >&2
  exit 2
}
((${#tailles[@]} > 0)) || tailles=(10000 100000 1000000)

build=${BUILD_DIR:-build-bench}
case $build in
  /*) ;;
  *) build=$(pwd)/$build ;;
esac
# A folder already configured is built as it is (its type is printed below).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGENERATOR_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 2 --target regenerator installation_exemple benchmark_plancher >/dev/null
bin=$build
outil=$bin/tools/benchmark_plancher

travail=$(mktemp -d "${TMPDIR:-/tmp}/regen-benchmark.XXXXXX")
serveur=""       # the env file of the MariaDB server
serveur_lance="" # set when this script started it
bases_faites=()  # the databases made on it
nettoie() {
  local b
  if [ -n "$serveur" ]; then
    for b in "${bases_faites[@]}"; do
      "$outil" supprime-base --mariadb "$serveur" "$b" >/dev/null 2>&1 || true
    done
    [ -z "$serveur_lance" ] || tools/mariadb-test-server.sh stop "$serveur" || true
  fi
  rm -rf "$travail"
}
trap nettoie EXIT
trap 'exit 1' INT TERM HUP

# The own identifier range of the sample volume, as a run narrows the table to it.
bas=0
haut=999999

base=""         # sqlite or mariadb, the base of the cases in hand
table=""        # CTC or LRG
nom_base_my=""  # the MariaDB database of the installation in hand

# A fresh installation at $1 with $2 rows in the table in hand.
installe() {
  local racine=$1 lignes=$2 options=()
  nom_base_my=""
  if [ "$base" = mariadb ]; then
    nom_base_my=regen_bench_$$_$(basename "$racine" | tr -c 'a-zA-Z0-9\n' _)
    bases_faites+=("$nom_base_my")
    options=(--mariadb "$serveur" --mariadb-base "$nom_base_my")
  fi
  if [ "$table" = CTC ]; then
    "$bin/tools/installation_exemple" "$racine" --lignes "$lignes" --pwd benchmark \
      "${options[@]}" >/dev/null
  else
    "$outil" installe-large "$racine" "$lignes" "${options[@]}" >/dev/null
  fi
}

supprime_installation() {
  local racine=$1
  if [ -n "$nom_base_my" ]; then
    "$outil" supprime-base --mariadb "$serveur" "$nom_base_my"
  fi
  rm -rf "$racine"
}

# "secondes memoire_ko wal_max_octets lignes" of a measure line and a row count.
valeurs() {
  awk -v l="$2" '{for (i = 1; i <= NF; i++) {split($i, kv, "="); v[kv[1]] = kv[2]}}
    END {if (v["statut"] != 0) exit 1; print v["secondes"], v["memoire_ko"], v["wal_max_octets"], l}' \
    <<<"$1"
}

mesure_regenerator() {
  local racine=$1
  shift
  local m lignes
  m=$(cd "$racine" && REGENERATOR_HOME=$racine/programme LC_ALL=C \
    "$outil" mesure --wal "$racine/volume1/prospects.mdb-wal" -- \
    "$bin/src/regenerator" volume=VOLUME1 tbls="$table" ini=ovan.ini,OVAN-CONTACT modul=1 \
    utl=ADMIN pwd=benchmark sel=TOUS silencieu "$@")
  lignes=$(iconv -f WINDOWS-1252 -t UTF-8 "$racine/programme/Regenerator.jrn" |
    sed -n "s/.*Génére \([0-9]*\) lignes pour la table $table.*/\1/p" | tail -1)
  valeurs "$m" "$lignes"
}

# benchmark_plancher MODE [N] on the installation at $1.
mesure_outil() {
  local racine=$1
  shift
  local sortie
  if [ "$base" = mariadb ]; then
    sortie=$("$outil" mesure -- "$outil" "$@" --mariadb "$serveur" "$nom_base_my" \
      "$racine/volume1/prospects/Ovan.Mvt" "$table" "$bas" "$haut")
  else
    sortie=$("$outil" mesure --wal "$racine/volume1/prospects.mdb-wal" -- "$outil" "$@" \
      "$racine/volume1/prospects.mdb" "$racine/volume1/prospects/Ovan.Mvt" "$table" "$bas" "$haut")
  fi
  valeurs "$(grep '^secondes=' <<<"$sortie")" "$(sed -n 's/^lignes=//p' <<<"$sortie")"
}

# The digests of what a case wrote (benchmark_plancher empreinte).
empreinte() {
  local racine=$1
  if [ "$base" = mariadb ]; then
    "$outil" empreinte --mariadb "$serveur" "$nom_base_my" "$racine/volume1/prospects/Ovan.Mvt"
  else
    "$outil" empreinte "$racine/volume1/prospects.mdb" "$racine/volume1/prospects/Ovan.Mvt"
  fi
}

declare -A libelles=(
  [regenerator]="regenerator (ligne a ligne)"
  [regenerator_lot1000]="regenerator lot=1000"
  [regenerator_lot10000]="regenerator lot=10000"
  [plancher]="plancher ligne a ligne"
  [plancher_lot1000]="plancher par lots de 1000"
  [plancher_lot10000]="plancher par lots de 10000"
  [ensemble]="ensemble (INSERT ... SELECT)"
)
cas_mesures=(regenerator regenerator_lot1000 regenerator_lot10000 plancher plancher_lot1000
  plancher_lot10000 ensemble)
if ((${#cas_choisis[@]} > 0)); then
  for cas in "${cas_choisis[@]}"; do
    [ -n "${libelles[$cas]:-}" ] || {
      echo "benchmark.sh: unknown case '$cas' (--help)" >&2
      exit 2
    }
  done
  cas_mesures=("${cas_choisis[@]}")
fi
# Ratio name, numerator, denominator.
ratios=(
  "regenerator / plancher:regenerator:plancher"
  "lot=1000 / plancher par lots de 1000:regenerator_lot1000:plancher_lot1000"
  "lot=10000 / plancher par lots de 10000:regenerator_lot10000:plancher_lot10000"
  "lot=1000 / ensemble:regenerator_lot1000:ensemble"
  "lot=10000 / ensemble:regenerator_lot10000:ensemble"
)

mediane() { sort -g | awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

# Every case of the table in hand at $1 rows, interleaved, repeated.
mesure_taille() {
  local n=$1 rep cas racine r debit
  declare -A debits=() memoires=() wals=() empreintes=()
  echo
  echo "== $base, $table, $n lignes dans la table, $repetitions repetitions"
  for ((rep = 1; rep <= repetitions; rep++)); do
    for cas in "${cas_mesures[@]}"; do
      racine=$travail/$cas-$n-$rep
      installe "$racine" "$n"
      case $cas in
        regenerator) r=$(mesure_regenerator "$racine") ;;
        regenerator_lot*) r=$(mesure_regenerator "$racine" "lot=${cas#regenerator_lot}") ;;
        plancher) r=$(mesure_outil "$racine" plancher) ;;
        plancher_lot*) r=$(mesure_outil "$racine" plancher-lot "${cas#plancher_lot}") ;;
        ensemble) r=$(mesure_outil "$racine" ensemble) ;;
      esac
      debit=$(awk '{printf "%.0f", $4 / $1}' <<<"$r")
      debits[$cas]+="$debit "
      memoires[$cas]=$(awk -v a="${memoires[$cas]:-0}" '{print ($2 > a ? $2 : a)}' <<<"$r")
      wals[$cas]=$(awk -v a="${wals[$cas]:-0}" '{print ($3 > a ? $3 : a)}' <<<"$r")
      printf '  %d  %-30s %8s lignes %8.2f s %9s lignes/s  memoire %6.1f Mo' "$rep" \
        "${libelles[$cas]}" "$(awk '{print $4}' <<<"$r")" "$(awk '{print $1}' <<<"$r")" \
        "$debit" "$(awk '{print $2 / 1024}' <<<"$r")"
      if [ "$base" = sqlite ]; then
        printf '  WAL %6.1f Mo\n' "$(awk '{print $3 / 1048576}' <<<"$r")"
      else
        echo
      fi
      # What is written does not depend on the repetition: checked once.
      ((rep > 1)) || empreintes[$cas]=$(empreinte "$racine")
      supprime_installation "$racine"
    done
  done
  echo "  -- medianes"
  for cas in "${cas_mesures[@]}"; do
    printf '  %-33s %9s lignes/s  memoire max %6.1f Mo' "${libelles[$cas]}" \
      "$(tr ' ' '\n' <<<"${debits[$cas]}" | grep . | mediane)" \
      "$(awk -v k="${memoires[$cas]}" 'BEGIN {print k / 1024}')"
    if [ "$base" = sqlite ]; then
      printf '  WAL max %6.1f Mo\n' "$(awk -v o="${wals[$cas]}" 'BEGIN {print o / 1048576}')"
    else
      echo
    fi
  done
  local ratio libelle num den i
  for ratio in "${ratios[@]}"; do
    IFS=: read -r libelle num den <<<"$ratio"
    [ -n "${debits[$num]:-}" ] && [ -n "${debits[$den]:-}" ] || continue
    read -r -a a <<<"${debits[$num]}"
    read -r -a b <<<"${debits[$den]}"
    # Each repetition's ratio, then their median.
    printf '  %-42s %s\n' "$libelle :" "$(for ((i = 0; i < ${#a[@]}; i++)); do
      awk -v x="${a[i]}" -v y="${b[i]}" 'BEGIN {printf "%.3f\n", x / y}'
    done | mediane)"
  done
  local reference=${empreintes[${cas_mesures[0]}]} differents=""
  for cas in "${cas_mesures[@]}"; do
    [ "${empreintes[$cas]}" = "$reference" ] || differents+=" $cas"
  done
  if [ -z "$differents" ]; then
    echo "  ecritures (MVTS_OVAN, enregistrements) identiques dans tous les cas : $reference"
  else
    echo "  ECRITURES DIFFERENTES :$differents"
    for cas in "${cas_mesures[@]}"; do echo "    $cas : ${empreintes[$cas]}"; done
    echec=1
  fi
}

echec=0
echo "Machine : $(nproc) coeurs, $(free -g | awk '/^Mem:/{print $2}') Go, $(uname -sr)"
echo "Construction : $build ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt"))"
echo "Charge : $(uptime)"
for base in "${bases_choisies[@]}"; do
  if [ "$base" = mariadb ] && [ -z "$serveur" ]; then
    if [ -n "${REGEN_MARIADB_ENV:-}" ]; then
      serveur=$(cd "$depart" && realpath "$REGEN_MARIADB_ENV")
      echo "Serveur MariaDB de $serveur"
    else
      serveur=$(tools/mariadb-test-server.sh start)
      serveur_lance=yes
      echo "Serveur MariaDB jetable : $("$(command -v mariadbd || echo /usr/sbin/mariadbd)" --version)"
    fi
    echo "Client libmariadb $(pkg-config --modversion libmariadb)"
  elif [ "$base" = sqlite ]; then
    echo "SQLite $(pkg-config --modversion sqlite3)"
  fi
  table=CTC
  for n in "${tailles[@]}"; do mesure_taille "$n"; done
  if ((large > 0)); then
    table=LRG
    mesure_taille "$large"
  fi
done
echo
echo "Charge a la fin : $(uptime)"
exit "$echec"
