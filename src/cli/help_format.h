#pragma once
// How qmt's help looks.
#include <CLI/CLI.hpp>

#include <string>

// Help without CLI11's notes (types, REQUIRED, Excludes) in the description
// column: an option shows its value's name and nothing else, and each
// description is wrapped to fit 80 columns.
class HelpFormatter : public CLI::Formatter {
public:
  std::string make_option_name(const CLI::Option* opt, bool positional) const override;
  std::string make_option_opts(const CLI::Option* opt) const override;
  std::string make_option_desc(const CLI::Option* opt) const override;
};
