#include "platform/terminal.h"

#include <unistd.h>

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

Console& console() {
  static Console state;
  return state;
}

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
        out << '\n';
        done = true;
      } else {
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

}  // namespace regen::terminal
