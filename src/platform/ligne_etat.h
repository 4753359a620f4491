// The status line: one line of standard error that a long step redraws in
// place to show how far it has gone (the progress window, on a terminal). It
// is drawn only when standard error is a terminal; tests put a stream of their
// own in its place with StatusLineOverride. Owned by the platform layer.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace regen::terminal {

// What the line shows, left to right; an empty piece is left out.
struct StatusContent {
  std::string title;
  double percent = 0;  // the bar, 0 to 100
  std::string counter;
  std::string elapsed;
  std::string rate;
  std::string remaining;
  std::string hint;
};

// True when standard error is a terminal (or the override says it is).
bool statusLineAvailable();

// The content laid out on one line of at most `width` - 1 characters, so that
// the terminal never wraps it. When it does not fit, the title loses its
// beginning first (its end names the object at work); then the bar gets
// shorter and goes, its percent staying; then the elapsed time, the hint, the
// title, the rate, the remaining time and the percent go, in that order; what
// is still too long is cut. Whatever room is left goes back to the title.
std::string layoutStatus(const StatusContent& content, std::size_t width);

// Replaces the line on screen by the content; nothing off a terminal.
void drawStatus(const StatusContent& content);
// Off a terminal, where a status line cannot be redrawn: one plain line of
// progress, for a log (written where the status line would be).
void writeLogLine(std::string_view line);
// Erases the line on screen and puts the cursor back at its start.
void clearStatus();
// Leaves the line on screen and moves to the next one.
void keepStatus();
// For a signal handler about to end the program: moves past a line on the
// real standard error so that the shell's prompt starts on a line of its own.
// Async-signal-safe.
void leaveStatusOnSignal() noexcept;

// While alive, the line is written to `out`, standard error counts as a
// terminal or not as told, and the terminal is `width` columns wide; the
// destructor brings back what was in place before.
class StatusLineOverride {
 public:
  StatusLineOverride(std::ostream& out, bool isTerminal, std::size_t width = 80);
  ~StatusLineOverride();
  StatusLineOverride(const StatusLineOverride&) = delete;
  StatusLineOverride& operator=(const StatusLineOverride&) = delete;

 private:
  std::ostream* previousOut_;
  bool previousTerminal_;
  std::size_t previousWidth_;
  bool previousOverridden_;
  std::size_t previousShown_;
};

}  // namespace regen::terminal
