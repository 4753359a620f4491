#!/usr/bin/env bash
# Measures a run of Regenerator on table CTC of sample installations on SQLite
# against the floor of the same work (benchmark_plancher): rows per second,
# peak resident memory and peak WAL size of each, and the ratios between them.
# Usage: tools/benchmark.sh [rows...]   (default: 100000 1000000)
# BUILD_DIR names the build folder (build-bench by default, RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."

tailles=("$@")
((${#tailles[@]})) || tailles=(100000 1000000)

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGENERATOR_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target regenerator installation_exemple benchmark_plancher >/dev/null
bin=$(pwd)/$build
outil=$bin/tools/benchmark_plancher

travail=$(mktemp -d "${TMPDIR:-/tmp}/regen-benchmark.XXXXXX")
trap 'rm -rf "$travail"' EXIT

# The own identifier range of the sample volume, as a run narrows CTC to it.
bas=0
haut=999999

# A fresh sample installation: its settings hold absolute paths, so a copy
# would still point at the original.
installe() {
  "$bin/tools/installation_exemple" "$1" --lignes "$2" --pwd benchmark >/dev/null
}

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
  sortie=$("$outil" mesure --wal "$racine/volume1/prospects.mdb-wal" -- "$outil" "$mode" \
    "$racine/volume1/prospects.mdb" "$racine/volume1/prospects/Ovan.Mvt" CTC "$bas" "$haut" \
    "$synchrone")
  local lignes
  lignes=$(sed -n 's/^lignes=//p' <<<"$sortie")
  valeurs "$(grep '^secondes=' <<<"$sortie")" "$lignes"
}

debit() { awk '{printf "%.0f", $4 / $1}' <<<"$1"; }
memoire_mo() { awk '{printf "%.1f", $2 / 1024}' <<<"$1"; }
wal_mo() { awk '{printf "%.1f", $3 / 1048576}' <<<"$1"; }

echo "Machine : $(nproc) coeurs, $(free -g | awk '/^Mem:/{print $2}') Go, $(uname -sr)"
echo "SQLite $(pkg-config --modversion sqlite3)"
declare -A memoire_regen
for n in "${tailles[@]}"; do
  echo
  echo "== CTC, $n lignes dans la table"
  declare -A r=()
  for cas in regenerator plancher plancher_full ensemble; do
    racine=$travail/$cas-$n
    installe "$racine" "$n"
    case $cas in
      regenerator) r[$cas]=$(mesure_regenerator "$racine") ;;
      plancher) r[$cas]=$(mesure_outil "$racine" plancher NORMAL) ;;
      plancher_full) r[$cas]=$(mesure_outil "$racine" plancher FULL) ;;
      ensemble) r[$cas]=$(mesure_outil "$racine" ensemble NORMAL) ;;
    esac
    printf '  %-32s %8s lignes %8.2f s %9s lignes/s  memoire max %6s Mo  WAL max %6s Mo\n' \
      "$(case $cas in
        regenerator) echo "regenerator" ;;
        plancher) echo "plancher (synchronous=NORMAL)" ;;
        plancher_full) echo "plancher (synchronous=FULL)" ;;
        ensemble) echo "ensemble (INSERT ... SELECT)" ;;
      esac)" \
      "$(awk '{print $4}' <<<"${r[$cas]}")" "$(awk '{print $1}' <<<"${r[$cas]}")" \
      "$(debit "${r[$cas]}")" "$(memoire_mo "${r[$cas]}")" "$(wal_mo "${r[$cas]}")"
  done
  if cmp -s "$travail/regenerator-$n/volume1/prospects/Ovan.Mvt" \
    "$travail/plancher-$n/volume1/prospects/Ovan.Mvt"; then
    echo "  fichiers des mouvements de regenerator et du plancher : identiques"
  else
    echo "  fichiers des mouvements de regenerator et du plancher : DIFFERENTS"
  fi
  awk -v a="$(debit "${r[regenerator]}")" -v b="$(debit "${r[plancher]}")" \
    -v c="$(debit "${r[plancher_full]}")" \
    'BEGIN {printf "  regenerator / plancher : %.3f   regenerator / plancher FULL : %.3f\n", a / b, a / c}'
  memoire_regen[$n]=$(awk '{print $2}' <<<"${r[regenerator]}")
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
