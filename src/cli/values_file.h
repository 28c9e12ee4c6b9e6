#pragma once
// The lines of `qmt apply --values`: "REF=VALUE" as `qmt read --values`
// prints them, each taken as one --set.
#include <string>
#include <vector>

#include "cli/apply_plan.h"
#include "cli/diagnostics.h"
#include "os/os.h"

// Lines of a values file are at most this long.
constexpr size_t MaxValueLineBytes = size_t{64} << 10;

// Reads the lines of `in` (named `label` in messages) and appends one
// request per flag to `sets`. Empty lines, lines of blanks and lines that
// begin with "#" are skipped; a CR before the line feed is not part of the
// line. A flag given again with the same value is taken once. False with
// `error` on its line for a bad line, an unknown flag, a flag given two
// values or a line that is too long; without a line (0) for a read error.
bool ReadValueLines(os::File& in, const std::string& label, const ProjectView& project,
                    std::vector<SetRequest>& sets, Diagnostic& error);
