// Values of the product's list-input text files ("MVT.PRM", "OvTblMvt.Des"):
// values separated by commas or line ends, a text optionally enclosed in
// double quotes. Owned by the movement module.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace regen {

// The values of a text in file order. An unquoted value is trimmed of blanks
// and tabs; a quoted one is the text between its quotes (commas included),
// whatever follows its closing quote up to the next separator being dropped.
// An empty line gives one empty value; a line end closing the text gives none.
std::vector<std::string> readListInput(std::string_view texte);

}  // namespace regen
