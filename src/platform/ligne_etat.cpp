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

enum Piece : std::size_t { kTitle, kBar, kCounter, kElapsed, kRate, kRemaining, kHint, kPieces };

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

std::string barAndPercent(double percent, std::size_t cells) {
  const double p = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
  const auto full = static_cast<std::size_t>(p * static_cast<double>(cells) / 100.0);
  char number[8];
  std::snprintf(number, sizeof number, "%3d %%", static_cast<int>(p));
  return "[" + std::string(full, '#') + std::string(cells - full, '.') + "] " + number;
}

std::string join(const std::vector<std::string>& pieces) {
  std::string line;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!line.empty()) line += kSeparator;
    line += piece;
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
  pieces[kBar] = barAndPercent(content.percent, kBarCells);
  pieces[kCounter] = content.counter;
  pieces[kElapsed] = content.elapsed;
  pieces[kRate] = content.rate;
  pieces[kRemaining] = content.remaining;
  pieces[kHint] = content.hint;
  const auto tooLong = [&] { return text::length(join(pieces)) > limit; };

  for (const Piece dropped : {kRate, kRemaining}) {
    if (tooLong()) pieces[dropped].clear();
  }
  if (tooLong()) pieces[kBar] = barAndPercent(content.percent, kNarrowBarCells);
  if (tooLong() && !pieces[kTitle].empty()) {
    const std::string title = pieces[kTitle];
    pieces[kTitle].clear();
    const std::size_t rest = text::length(join(pieces));
    const std::size_t used = rest == 0 ? 0 : rest + kSeparator.size();
    const std::size_t room = limit > used ? limit - used : 0;
    if (room >= kShortestTitle) {
      pieces[kTitle] = std::string(kEllipsis) + text::right(title, room - 1);
    }
  }
  for (const Piece dropped : {kHint, kElapsed, kBar}) {
    if (tooLong()) pieces[dropped].clear();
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
