#!/usr/bin/env bash
# Tries Regenerator on a sample installation: installs what the build needs
# (Debian 12 packages), builds the program and its tools, writes a sample
# installation into ./exemple (or the folder given, taken from the caller's
# folder), re-journals its tables with regenerator, then shows the journal's
# last block and a summary of the movements written.
# Usage: tools/exemple.sh [FOLDER [ROWS]]
#
# The folder is rewritten at every call, so it is deleted only when this
# script made it: it then holds the mark file below. Any other folder that is
# not empty is refused, and nothing is deleted.
set -euo pipefail

usage() {
  echo "Usage : tools/exemple.sh [DOSSIER [LIGNES]]  (DOSSIER : ./exemple par défaut)"
}
refuse() {
  echo "exemple.sh: $1" >&2
  exit 2
}

case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  -*) refuse "option inconnue : $1 ($(usage))" ;;
esac
(($# <= 2)) || refuse "trop d'arguments ($(usage))"

dossier=${1:-exemple}
lignes=${2:-2000}
marque=.installation-exemple-regenerator
# Taken from the caller's folder, before the script moves to the repository;
# "." and ".." are resolved, symbolic links are not.
dossier=$(realpath -m -s -- "$dossier")

if [ -L "$dossier" ]; then
  refuse "$dossier est un lien symbolique : rien n'est effacé"
elif [ "$dossier" = / ] || [[ "$(pwd -P)/" == "$dossier/"* ]]; then
  refuse "$dossier contient le dossier courant : rien n'est effacé"
elif [ -e "$dossier" ] && [ ! -d "$dossier" ]; then
  refuse "$dossier existe et n'est pas un dossier : rien n'est effacé"
elif [ -d "$dossier" ] && [ ! -f "$dossier/$marque" ] &&
  [ -n "$(ls -A -- "$dossier")" ]; then
  refuse "$dossier n'est pas une installation d'exemple écrite par ce script : rien n'est effacé (donnez un dossier absent ou vide)"
fi

cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config libsqlite3-dev libmariadb-dev unixodbc-dev
  nlohmann-json3-dev help2man)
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
# A folder configured before keeps its settings (a test build keeps its tests).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGENERATOR_TESTS=OFF >/dev/null
fi
# With the manual pages, so that `cmake --install "$build"` finds everything.
cmake --build "$build" -j "$(nproc)" --target regenerator installation_exemple lecteur_mvt \
  pages_manuel
bin=$(cd "$build" && pwd)

# Absent or empty here, or marked as made by this script.
if [ -f "$dossier/$marque" ]; then
  rm -rf -- "$dossier"
fi
mkdir -p -- "$dossier"
statut=0
"$bin/tools/installation_exemple" "$dossier" --lignes "$lignes" --pwd exemple || statut=$?
# Whatever the installation wrote is this script's, even when it failed.
echo "Installation d'exemple de tools/exemple.sh : ce dossier est effacé et réécrit à chaque appel." \
  >"$dossier/$marque"
if ((statut != 0)); then
  echo "exemple.sh: l'installation d'exemple a échoué (statut $statut)" >&2
  exit "$statut"
fi
racine=$(cd "$dossier" && pwd)
prog=$racine/programme
mvt=$racine/volume1/prospects/Ovan.Mvt

echo
echo "== regenerator volume=VOLUME1 tbls=CTC;ART;PSP sel=TOUS (plage propre du volume)"
(cd "$racine" && REGENERATOR_HOME=$prog "$bin/src/regenerator" volume=VOLUME1 'tbls=CTC;ART;PSP' \
  ini=ovan.ini,OVAN-CONTACT modul=1 utl=ADMIN pwd=exemple sel=TOUS) || statut=$?
echo "statut de sortie : $statut"

echo
echo "== dernier bloc du journal ($prog/Regenerator.jrn)"
iconv -f WINDOWS-1252 -t UTF-8 "$prog/Regenerator.jrn" | tr -d '\r' |
  awk '/^Regenerator Le /{bloc=""} {bloc=bloc $0 "\n"} END{printf "%s", bloc}'

if [ -f "$mvt" ]; then
  echo
  echo "== mouvements écrits dans le fichier des mouvements, par table (lecteur_mvt --resume)"
  "$bin/tools/lecteur_mvt" --resume "$mvt" | sed 's/^/  /' || statut=$?
  echo "  premiers enregistrements du fichier :"
  # The reader stops on the closed pipe once three lines are shown.
  { "$bin/tools/lecteur_mvt" "$mvt" || true; } | head -3 | sed 's/^/    /'
fi
if command -v sqlite3 >/dev/null; then
  echo "== lignes de MVTS_OVAN, par table"
  sqlite3 "$racine/volume1/prospects.mdb" \
    "SELECT '  ' || NOMTBL || ' ' || COUNT(*) || ' mouvements' FROM MVTS_OVAN GROUP BY NOMTBL"
fi
echo
echo "== et ensuite"
echo "  programme construit : $bin/src/regenerator (--help ; man -l $bin/tools/man/regenerator.1)"
echo "  l'installer (dans ~/.local/bin) : cmake --install $bin --prefix ~/.local"
exit "$statut"
