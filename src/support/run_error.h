// The system's run-time error: what a raised error carries from the place that
// raises it to the place that captures it into an error record (errCapte). No
// other exception type crosses a module boundary; a library's exception is
// turned into a RunError where it is caught.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace regen {

class RunError : public std::exception {
 public:
  RunError(std::int32_t numero, std::string source, std::string description)
      : numero_(numero), source_(std::move(source)), description_(std::move(description)) {}

  std::int32_t numero() const noexcept { return numero_; }
  const std::string& source() const noexcept { return source_; }
  // May end with CR LF + " Localisation : " + place (see errPropage).
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::int32_t numero_;
  std::string source_;
  std::string description_;
};

// Raises the run-time error; the source defaults to the program's name.
[[noreturn]] void raiseError(std::int32_t numero, std::string description, std::string source = "");

// Error numbers of the program, shared by several modules.
namespace errnum {
inline constexpr std::int32_t kGeneral = 1;  // the language's own "application-defined" error
inline constexpr std::int32_t kParametrage = 61440;       // 0xF000 settings, login, lookups
inline constexpr std::int32_t kMessage = 61441;           // 0xF001 general failure with a message
inline constexpr std::int32_t kInformation = 61448;       // 0xF008 a message meant as information
inline constexpr std::int32_t kDroits = 61450;            // 0xF00A
inline constexpr std::int32_t kAbandon = 61593;           // 0xF099
inline constexpr std::int32_t kSansEntete = 61696;        // 0xF100
inline constexpr std::int32_t kSaisieInterdite = 61697;   // 0xF101
inline constexpr std::int32_t kSaisieIncomplete = 61698;  // 0xF102
inline constexpr std::int32_t kFichierAbsent = 61699;     // 0xF103
inline constexpr std::int32_t kVersionFichier = 61700;    // 0xF104
inline constexpr std::int32_t kChampAbsent = 61701;       // 0xF105
inline constexpr std::int32_t kDoublon = 3022;            // duplicate key, every dialect
}  // namespace errnum

}  // namespace regen
