// The ".Sel" file format as the selection loader reads it: Windows-1252 text,
// CR LF (or LF) line ends, a header line of quoted fields, then one record per
// line in the comma-separated form of the product's sequential "write": a
// string between double quotes holding none, a number bare, blanks around
// fields ignored. Versions 0 to 5 differ in the layout of the condition lines;
// versions 3 to 5 end the conditions with a line "1" followed by questions.
// Used by chargeSelection, lisEnteteSel and listeSelections only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "sel/selection.h"

namespace regen {

// A line longer than this is not one of a selection file.
inline constexpr std::size_t kLongueurLigneSelMax = 65536;

enum class LectureLigne { Ligne, Fin, Illisible };

// The next line of the file as UTF-8, without its line end. Illisible for a
// line holding a control character other than a tab (a binary file) or
// longer than kLongueurLigneSelMax.
LectureLigne lisLigneSel(std::istream& fichier, std::string& ligne);

// Reads the records that follow the header of a file of the given version
// (0..5) into `sel`: condition rows, then questions. Raises on a malformed
// record, an unknown operator, a value that a numeric field cannot read, and
// a field missing from the query builder dictionary (unless `options` holds
// optsel::kSauteChampInconnu: the row is then skipped and the error kept in
// errCourante). Returns true when the question section was reached.
bool lisCorpsSel(std::istream& fichier, std::int32_t version, std::string_view chemin,
                 std::int32_t options, SelDef& sel);

}  // namespace regen
