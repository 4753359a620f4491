// The program's identity: its executable name, used in error titles and as the
// default source of raised errors.
#pragma once

#include <string>

namespace regen {

// "regenerator": the executable's name without folder or extension.
std::string programName();

}  // namespace regen
