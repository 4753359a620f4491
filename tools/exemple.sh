#!/usr/bin/env bash
# Tries Regenerator on a sample installation: installs what the build needs
# (Debian 12 packages), builds the program and its tools, writes a sample
# installation into ./exemple (or the folder given), re-journals its tables
# with regenerator, then shows the journal's last block and a summary of the
# movements written. Usage: tools/exemple.sh [folder] [rows]
set -euo pipefail
cd "$(dirname "$0")/.."

dossier=${1:-exemple}
lignes=${2:-2000}

packages=(g++ cmake make pkg-config libsqlite3-dev libmariadb-dev unixodbc-dev)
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

build=${BUILD_DIR:-build-exemple}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGENERATOR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target regenerator installation_exemple lecteur_mvt
bin=$(pwd)/$build

# A fresh installation each time: the sample folder belongs to this script.
rm -rf "$dossier"
"$bin/tools/installation_exemple" "$dossier" --lignes "$lignes" --pwd exemple
racine=$(cd "$dossier" && pwd)
prog=$racine/programme

echo
echo "== regenerator volume=VOLUME1 tbls=CTC;ART;PSP sel=TOUS (plage propre du volume)"
statut=0
(cd "$racine" && REGENERATOR_HOME=$prog "$bin/src/regenerator" volume=VOLUME1 'tbls=CTC;ART;PSP' \
  ini=ovan.ini,OVAN-CONTACT modul=1 utl=ADMIN pwd=exemple sel=TOUS) || statut=$?
echo "statut de sortie : $statut"

echo
echo "== dernier bloc du journal ($prog/Regenerator.jrn)"
iconv -f WINDOWS-1252 -t UTF-8 "$prog/Regenerator.jrn" | tr -d '\r' |
  awk '/^Regenerator Le /{bloc=""} {bloc=bloc $0 "\n"} END{printf "%s", bloc}'

echo
echo "== mouvements ecrits dans le fichier des mouvements, par table"
"$bin/tools/lecteur_mvt" "$racine/volume1/prospects/Ovan.Mvt" |
  awk '{n[$1]++} END{for (t in n) printf "  %-8s %d enregistrements\n", t, n[t]}'
if command -v sqlite3 >/dev/null; then
  echo "== lignes de MVTS_OVAN, par table"
  sqlite3 "$racine/volume1/prospects.mdb" \
    "SELECT '  ' || NOMTBL || ' ' || COUNT(*) || ' mouvements' FROM MVTS_OVAN GROUP BY NOMTBL"
fi
echo "  premiers enregistrements du fichier :"
# The reader stops on the closed pipe once three lines are shown.
{ "$bin/tools/lecteur_mvt" "$racine/volume1/prospects/Ovan.Mvt" || true; } | head -3 | sed 's/^/    /'
exit "$statut"
