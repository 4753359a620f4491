#include "platform/ligne_etat.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <vector>

#include "platform/texte.h"

namespace regen::terminal {

namespace {

struct Screen {
  std::ostream* out = nullptr;
  bool terminal = false;
  std::size_t width = 80;
  bool overridden = false;
  std::size_t shown = 0;  // characters of the line on screen; 0 when there is none
};

constinit Screen screen;
// Read by leaveStatusOnSignal, hence apart from `screen`: a line is on the real
// standard error.
constinit volatile std::sig_atomic_t realLineShown = 0;

constexpr std::size_t kDefaultWidth = 80;
constexpr std::size_t kBarCells = 20;
constexpr std::size_t kNarrowBarCells = 10;
// Below this many characters a cut title no longer tells anything.
constexpr std::size_t kShortestTitle = 12;
constexpr std::string_view kSeparator = "  ";
constexpr std::string_view kEllipsis = "…";

enum Piece : std::size_t {
  kTitle,
  kBar,
  kPercent,
  kCounter,
  kElapsed,
  kRate,
  kRemaining,
  kHint,
  kPieces
};

std::size_t currentWidth() {
  std::size_t width = kDefaultWidth;
  if (screen.overridden) {
    width = screen.width;
  } else {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) width = size.ws_col;
  }
  return width;
}

std::ostream& target() { return screen.overridden ? *screen.out : std::cerr; }

void emit(std::string_view bytes, std::size_t shown) {
  std::ostream& out = target();
  out << bytes << std::flush;
  screen.shown = shown;
  realLineShown = shown > 0 && !screen.overridden ? 1 : 0;
}

std::string bar(double percent, std::size_t cells) {
  const double p = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
  const auto full = static_cast<std::size_t>(p * static_cast<double>(cells) / 100.0);
  return "[" + std::string(full, '#') + std::string(cells - full, '.') + "]";
}

// Three characters for the number, so that the rest of the line stays put.
std::string percentText(double percent) {
  const double p = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
  char number[8];
  std::snprintf(number, sizeof number, "%3d %%", static_cast<int>(p));
  return number;
}

// The end of the title in at most `room` characters, from the start of a word
// when one begins there: its end names the object at work.
std::string titleEnd(std::string_view title, std::size_t room) {
  if (text::length(title) <= room) return std::string(title);
  // The ellipsis alone tells nothing.
  if (room < 2) return "";
  std::string end = text::right(title, room - 1);
  const std::size_t blank = end.find(' ');
  if (blank != std::string::npos && blank + 1 < end.size()) end.erase(0, blank + 1);
  return std::string(kEllipsis) + end;
}

// The bar and its percent read as one piece.
std::string join(const std::vector<std::string>& pieces) {
  std::string line;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    if (!line.empty()) line += i == kPercent && !pieces[kBar].empty() ? " " : kSeparator;
    line += pieces[i];
  }
  return line;
}

}  // namespace

bool statusLineAvailable() {
  return screen.overridden ? screen.terminal : isatty(STDERR_FILENO) == 1;
}

std::string layoutStatus(const StatusContent& content, std::size_t width) {
  const std::size_t limit = width > 1 ? width - 1 : 0;
  std::vector<std::string> pieces(kPieces);
  pieces[kTitle] = content.title;
  pieces[kBar] = bar(content.percent, kBarCells);
  pieces[kPercent] = percentText(content.percent);
  pieces[kCounter] = content.counter;
  pieces[kElapsed] = content.elapsed;
  pieces[kRate] = content.rate;
  pieces[kRemaining] = content.remaining;
  pieces[kHint] = content.hint;
  const auto tooLong = [&] { return text::length(join(pieces)) > limit; };

  if (tooLong()) {
    // The title gives way first, down to its shortest useful end; then the
    // pieces that tell least once the rate and the time left are known.
    pieces[kTitle] = titleEnd(content.title, kShortestTitle);
    if (tooLong()) pieces[kBar] = bar(content.percent, kNarrowBarCells);
    for (const Piece dropped : {kBar, kElapsed, kHint, kTitle, kRate, kRemaining, kPercent}) {
      if (tooLong()) pieces[dropped].clear();
    }
    // The room left goes back to the title.
    if (!pieces[kTitle].empty()) {
      pieces[kTitle].clear();
      const std::size_t rest = text::length(join(pieces));
      const std::size_t used = rest == 0 ? 0 : rest + kSeparator.size();
      pieces[kTitle] = titleEnd(content.title, limit > used ? limit - used : 0);
    }
  }
  return text::left(join(pieces), limit);
}

void drawStatus(const StatusContent& content) {
  if (statusLineAvailable()) {
    const std::string line = layoutStatus(content, currentWidth());
    const std::size_t length = text::length(line);
    // Blanks wipe the end of a longer line drawn before.
    const std::size_t wipe = screen.shown > length ? screen.shown - length : 0;
    emit("\r" + line + std::string(wipe, ' '), length);
  }
}

void writeLogLine(std::string_view line) {
  std::ostream& out = target();
  out << line << '\n' << std::flush;
}

void clearStatus() {
  if (screen.shown > 0) emit("\r" + std::string(screen.shown, ' ') + "\r", 0);
}

void keepStatus() {
  if (screen.shown > 0) emit("\n", 0);
}

void leaveStatusOnSignal() noexcept {
  if (realLineShown != 0) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, "\n", 1);
    realLineShown = 0;
  }
}

StatusLineOverride::StatusLineOverride(std::ostream& out, bool isTerminal, std::size_t width)
    : previousOut_(screen.out),
      previousTerminal_(screen.terminal),
      previousWidth_(screen.width),
      previousOverridden_(screen.overridden),
      previousShown_(screen.shown) {
  screen = Screen{&out, isTerminal, width, true, 0};
}

StatusLineOverride::~StatusLineOverride() {
  screen =
      Screen{previousOut_, previousTerminal_, previousWidth_, previousOverridden_, previousShown_};
}

}  // namespace regen::terminal
