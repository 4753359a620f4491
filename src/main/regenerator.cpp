#include "main/regenerator.h"

namespace regen {

int Main(std::string_view) { return kSortieUsage; }

int mainProgramme(int, char**) { return Main(""); }

}  // namespace regen
