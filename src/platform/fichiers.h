// Files and folders as the program finds them on Linux: product files that
// came from Windows under another case, the executable's folder, the current
// and temporary folders. Folders are returned without a trailing "/" (except
// the root itself); nothing here raises.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace regen::files {

// The path as given when it exists; otherwise the one entry of the same folder
// whose name differs from it only in case. The path as given when no entry or
// several entries match.
std::string findNoCase(std::string_view path);

// The folder of the running executable; "" when it cannot be found.
std::string executableFolder();

// The current folder; "" when it cannot be read (removed meanwhile).
std::string currentFolder();

// $TMPDIR when it is set and not empty, else "/tmp".
std::string tempFolder();

// folder + "/" + name, without doubling a "/" that ends the folder.
std::string join(std::string_view folder, std::string_view name);

// The path without its trailing "/" characters ("/" stays "/").
std::string withoutTrailingSlash(std::string_view path);

// The whole content of the file; nothing when it cannot be opened or read,
// or holds more than `maxBytes` bytes: a text the program reads whole is
// bounded before it is parsed, and a device or a runaway file cannot take
// the memory.
std::optional<std::string> readWhole(const std::string& path, std::size_t maxBytes);

// True when the path names a regular file (or a link to one).
bool isFile(std::string_view path);

}  // namespace regen::files
