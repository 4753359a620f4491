/*
 * Puts questions to a person and reads a secret without echo. isInteractive and ask use the
 * Console behind console(), which ConsoleOverride replaces and restores, while readSecret always
 * reads the real standard input. For a secret, handlers for four ending signals go in before echo
 * is turned off with echoCoupe set; afterwards the settings, the flag and the old handlers come
 * back in that order.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <iostream>
#include <optional>
#include <string>

#include "platform/texte.h"

namespace regen::terminal {

namespace {

struct Console {
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  bool interactive = false;
  bool overridden = false;
};

// The terminal's settings while a secret is typed, for a signal that ends the
// program before the echo is given back.
struct termios avantSecret {};
// Set just before echo is turned off and cleared once it is back, so the handler touches the
// terminal only in that span.
volatile std::sig_atomic_t echoCoupe = 0;
constexpr int kSignauxSecret[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts back the saved settings (TCSAFLUSH also drops unread input), then restores the default
// action and raises the signal again so the program ends as the signal would have ended it.
void rendEchoPuisTermine(int signal) {
  if (echoCoupe != 0) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &avantSecret);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

Console& console() {
  static Console state;
  return state;
}

// One to three digits are taken as a button number, which keeps stoul in range; 0 or a number past
// the last button falls through to the labels. With Oui=1 and Non=2, "2", "n" and "NON" all give
// 2; for a single character the first button whose label starts with it wins.
std::optional<int> answerFor(std::string_view reply, std::span<const Button> buttons) {
  std::optional<int> answer;
  const bool digits = !reply.empty() && reply.size() <= 3 &&
                      reply.find_first_not_of("0123456789") == std::string_view::npos;
  if (digits) {
    const std::size_t number = std::stoul(std::string(reply));
    if (number >= 1 && number <= buttons.size()) {
      answer = buttons[number - 1].answer;
    }
  }
  const bool oneLetter = text::length(reply) == 1;
  for (std::size_t i = 0; i < buttons.size() && !answer; ++i) {
    const std::string_view label = buttons[i].label;
    if ((oneLetter && text::equalsNoCase(reply, text::left(label, 1))) ||
        text::equalsNoCase(reply, label)) {
      answer = buttons[i].answer;
    }
  }
  return answer;
}

// For Oui=1, Non=2 and defaut 1 this gives "1 Oui / 2 Non (Entrée : Oui) ? ". No hint appears when
// no button answers defaut; when several do, the last one's label is shown.
std::string prompt(std::span<const Button> buttons, int defaut) {
  std::string line;
  std::string_view defaultLabel;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    line += (i == 0 ? "" : " / ") + std::to_string(i + 1) + " " + std::string(buttons[i].label);
    if (buttons[i].answer == defaut) {
      defaultLabel = buttons[i].label;
    }
  }
  if (!defaultLabel.empty()) {
    line += " (Entrée : " + std::string(defaultLabel) + ")";
  }
  return line + " ? ";
}

}  // namespace

bool isInteractive() {
  const Console& c = console();
  return c.overridden ? c.interactive : isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

int ask(std::string_view text, std::string_view title, std::span<const Button> buttons,
        int defaut) {
  // Starting at defaut makes a non-interactive run, an empty button list, end of input and an
  // empty line all return it.
  int answer = defaut;
  if (isInteractive() && !buttons.empty()) {
    const Console& c = console();
    std::istream& in = c.overridden ? *c.in : std::cin;
    std::ostream& out = c.overridden ? *c.out : std::cerr;
    out << '\n';
    if (!title.empty()) {
      out << title << '\n';
    }
    out << text::replaceAll(text, "\r\n", "\n") << '\n';
    const std::string question = prompt(buttons, defaut);
    bool done = false;
    while (!done) {
      out << question << std::flush;
      std::string reply;
      if (!std::getline(in, reply)) {
        // Ends the prompt's line, since no newline was typed.
        out << '\n';
        done = true;
      } else {
        // Drops the CR of input whose lines end with CR LF.
        if (!reply.empty() && reply.back() == '\r') {
          reply.pop_back();
        }
        reply = text::trim(reply);
        const std::optional<int> chosen = answerFor(reply, buttons);
        if (reply.empty()) {
          done = true;
        } else if (chosen) {
          answer = *chosen;
          done = true;
        } else {
          out << "Réponse non reconnue.\n";
        }
      }
    }
  }
  return answer;
}

ConsoleOverride::ConsoleOverride(std::istream& in, std::ostream& out, bool interactive)
    : previousIn_(console().in),
      previousOut_(console().out),
      previousInteractive_(console().interactive),
      previousOverridden_(console().overridden) {
  console() = Console{&in, &out, interactive, true};
}

ConsoleOverride::~ConsoleOverride() {
  console() = Console{previousIn_, previousOut_, previousInteractive_, previousOverridden_};
}

std::optional<std::string> readSecret(std::string_view prompt) {
  std::optional<std::string> secret;
  // Off a terminal, or when its settings cannot be read, the line is read plainly: no handlers, no
  // prompt, echo untouched.
  const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &avantSecret) == 0;
  std::array<struct sigaction, std::size(kSignauxSecret)> avant{};
  if (terminal) {
    struct sigaction action {};
    action.sa_handler = rendEchoPuisTermine;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < avant.size(); ++i) {
      ::sigaction(kSignauxSecret[i], &action, &avant[i]);
    }
    // The echo goes before the prompt is shown, and what is typed ahead is
    // kept: the answer may come as soon as the prompt is seen.
    struct termios sansEcho = avantSecret;
    sansEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the newline, so what follows the secret starts on a line of its own.
    sansEcho.c_lflag |= ECHONL;
    echoCoupe = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &sansEcho);
    // The prompt goes where the typing is seen, even when standard error is
    // a log file.
    const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
    const std::string texte(prompt);
    [[maybe_unused]] const auto ecrits =
        ::write(tty >= 0 ? tty : STDERR_FILENO, texte.data(), texte.size());
    if (tty >= 0) ::close(tty);
  }
  std::string ligne;
  // The ConsoleOverride streams play no part here.
  if (std::getline(std::cin, ligne)) {
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    secret = std::move(ligne);
  }
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &avantSecret);
    echoCoupe = 0;
    for (std::size_t i = 0; i < avant.size(); ++i) {
      ::sigaction(kSignauxSecret[i], &avant[i], nullptr);
    }
  }
  return secret;
}

}  // namespace regen::terminal
