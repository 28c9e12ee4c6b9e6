/*
 * Overrides three steps of CLI11's help formatter. The option name loses an empty "{}" that CLI11
 * leaves in it. The option column shows only the option's own text or its value name. Each
 * description is word-wrapped to the width left after the name column.
 */
#include "cli/help_format.h"

#include <string_view>

std::string HelpFormatter::make_option_name(const CLI::Option* opt, bool positional) const {
  std::string name = CLI::Formatter::make_option_name(opt, positional);
  if (const size_t braces = name.find("{}"); braces != std::string::npos) name.erase(braces, 2);
  return name;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
  // --backup[=CONTROL]: an optional value stands right after the name.
  if (!opt->get_option_text().empty()) return opt->get_option_text();
  // A flag (type size 0) or a positional gets no value name after it.
  if (opt->get_type_size() != 0 && !opt->get_positional()) return " " + opt->get_type_name();
  return "";
}

std::string HelpFormatter::make_option_desc(const CLI::Option* opt) const {
  // The description starts at column column_width_ + 2.
  const size_t width = 79 - get_column_width() - 2;
  std::string out;
  size_t lineStart = 0;
  std::string_view words = opt->get_description();
  while (!words.empty()) {
    const size_t space = words.find(' ');
    const std::string_view word = words.substr(0, space);
    // A word longer than the width still gets a line of its own; it is never broken.
    if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
      out += '\n';
      lineStart = out.size();
    } else if (out.size() > lineStart) {
      out += ' ';
    }
    out += word;
    words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
  }
  return out;
}
