/*
 * Parses a probe script with one step per line: a time in milliseconds, a command word and its
 * arguments. The time must be finite and must not go back, and the argument count must fit the
 * command's range in the table. The first bad line stops parsing with its line number in the
 * message.
 */
#include "script.h"

#include <array>
#include <cmath>

#include "text_lines.h"

namespace mosswork::probe {

namespace {

struct Arity {
  std::string_view command;
  std::size_t min, max;
};

// Minimum and maximum argument counts per command. drop takes X, Y and 1 to 62 paths, while press,
// release, wheel and key each take an optional last word.
constexpr std::array<Arity, 14> ARITIES{{{"move", 2, 2},
                                         {"press", 0, 1},
                                         {"release", 0, 1},
                                         {"wheel", 2, 3},
                                         {"key", 1, 2},
                                         {"leave", 0, 0},
                                         {"focus-lost", 0, 0},
                                         {"drop", 3, 64},
                                         {"value", 2, 2},
                                         {"meter", 3, 3},
                                         {"zoom", 1, 1},
                                         {"scale", 1, 1},
                                         {"label", 1, 1},
                                         {"snapshot", 1, 1}}};

}  // namespace

std::expected<std::vector<Step>, std::string> parse_script(std::string_view text) {
  std::vector<Step> steps;
  double last = 0.0;
  for (const Line& line : split_lines(text)) {
    const auto fail = [&](std::string_view why) {
      return std::unexpected("line " + std::to_string(line.number) + ": " + std::string(why));
    };
    if (line.words.size() < 2) return fail("TIME COMMAND [ARGS]");
    const auto time = parse_double(line.words[0]);
    // Times may repeat but never decrease. last starts at 0, so a negative first time also fails.
    if (!time || !std::isfinite(*time) || *time < last) return fail("a time that does not go back");
    Step step{*time, line.words[1], {line.words.begin() + 2, line.words.end()}};
    const Arity* arity = nullptr;
    for (const Arity& a : ARITIES)
      if (a.command == step.command) arity = &a;
    if (!arity) return fail("unknown command \"" + step.command + "\"");
    if (step.args.size() < arity->min || step.args.size() > arity->max) return fail("wrong number of arguments");
    last = *time;
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace mosswork::probe
