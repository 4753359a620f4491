// Settings ("ini") files in place of the Windows private-profile functions:
// Windows-1252 text of [sections] and key=value lines. Sections and keys
// compare without regard to case; a value is trimmed of blanks and of one pair
// of enclosing double quotes. Writing creates the file and the section when
// missing and keeps the rest of the file byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace regen::profile {

// The value of the key, or nothing when the file, the section or the key is
// missing.
std::optional<std::string> read(std::string_view file, std::string_view section,
                                std::string_view key);

// Sets the key (adding it at the end of its section, or a new section at the
// end of the file). False when the file cannot be written.
bool write(std::string_view file, std::string_view section, std::string_view key,
           std::string_view value);

}  // namespace regen::profile
