// The system's run-time error: what a raised error carries from the place that
// raises it to the place that captures it into an error record (errCapte). No
// other exception type crosses a module boundary; a library's exception is
// turned into a RunError where it is caught.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "support/numeros_erreur.h"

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

}  // namespace regen
