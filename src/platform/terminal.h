// Questions on the terminal: what stands in for a message box. A question is
// asked only when standard input and standard error are both terminals; a
// batch run never waits for a person. Tests put streams of their own in place
// of the terminal with ConsoleOverride.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace regen::terminal {

struct Button {
  std::string_view label;  // e.g. "Annuler"; its first letter chooses it
  int answer;              // what choosing it returns
};

// True when a question can be put to a person.
bool isInteractive();

// Prints the title, the text and the buttons on standard error and reads the
// answer on standard input: a button's number (1 for the first), its first
// letter or its whole label, without regard to case. An empty line or the end
// of input gives `defaut`; another answer asks again. When the terminal is not
// interactive, nothing is printed or read and `defaut` is returned.
int ask(std::string_view text, std::string_view title, std::span<const Button> buttons, int defaut);

// A secret: the first line of standard input, its CR LF end removed, or
// nothing at the end of input. When standard input is a terminal, `prompt` is
// written to the terminal first and the typed characters are not echoed; an
// interrupt while it waits gives the echo back before the program ends.
std::optional<std::string> readSecret(std::string_view prompt);

// While alive, questions go to `out` and answers come from `in`, and the
// terminal counts as interactive or not as told; the destructor brings back
// what was in place before.
class ConsoleOverride {
 public:
  ConsoleOverride(std::istream& in, std::ostream& out, bool interactive = true);
  ~ConsoleOverride();
  ConsoleOverride(const ConsoleOverride&) = delete;
  ConsoleOverride& operator=(const ConsoleOverride&) = delete;

 private:
  std::istream* previousIn_;
  std::ostream* previousOut_;
  bool previousInteractive_;
  bool previousOverridden_;
};

}  // namespace regen::terminal
