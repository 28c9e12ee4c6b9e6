#pragma once
// What `qmt show` and `qmt read` print, as text for a person or as one JSON
// object, written as it goes. Every result ends with a line feed. Project
// texts are decoded for the output; in text, control characters show as
// "\xHH". Writing stops early once the output has failed (see ferror).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/project_view.h"

// The bytes a target holds at each declared flag: values[page][flag], or
// nothing where the offset lies at or beyond the end of the file.
struct TargetBytes {
  int64_t size = 0;
  std::vector<std::vector<std::optional<int>>> values;
};

void PrintShowText(std::FILE* out, const ProjectView& project);
void PrintShowJson(std::FILE* out, const ProjectView& project);
void PrintReadText(std::FILE* out, const ProjectView& project, const TargetBytes& bytes);
void PrintReadJson(std::FILE* out, const ProjectView& project, const TargetBytes& bytes);
// "P:F=VALUE" for each flag whose byte lies inside the target, in
// declaration order: the lines `qmt apply --values` takes.
void PrintReadValues(std::FILE* out, const TargetBytes& bytes);

// "256 (0x100)": a number in decimal and in hexadecimal.
std::string DecHex(int64_t value);
