// What crafted projects cost qmt, run as a process: the peak memory of
// each command within the bound of every project file, and short messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apply_project.h"
#include "memory_goal.h"
#include "qmt_process.h"
#include "scratch_folder.h"

namespace qmt_cli_test {
namespace {

using namespace qmt_test;

// Crafted projects cost qmt at most 2 x their size + 16 bytes a line +
// 64 MiB of memory, measured as the peak of the child process; and every
// message stays short.
struct CostCase {
  const char* name;
  // The project's text, written a piece at a time to `out`: a head, `count`
  // times a repeated piece, a tail.
  std::string head;
  std::string piece;
  std::string tail;
  std::vector<std::string> args;  // PROJECT and TARGET stand for the paths
  int status;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class CliCost : public testing::TestWithParam<CostCase> {};


TEST_P(CliCost, PeakMemoryStaysWithinTheBound) {
  const CostCase& c = GetParam();
  // The sanitizers' own memory is not qmt's: there only smaller files, and
  // no bound.
  const size_t bytes = size_t{Sanitized ? 4 : 32} << 20;
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  WriteFile(target, Original);
  std::FILE* out = std::fopen(project.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs(c.head.c_str(), out);
  const size_t count = bytes / c.piece.size();
  for (size_t i = 0; i < count; ++i) std::fwrite(c.piece.data(), 1, c.piece.size(), out);
  std::fputs(c.tail.c_str(), out);
  ASSERT_EQ(std::fclose(out), 0);
  const size_t size = c.head.size() + count * c.piece.size() + c.tail.size();
  const auto newlines = [](const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); };
  const size_t lines = newlines(c.head) + count * newlines(c.piece) + newlines(c.tail);
  std::vector<std::string> args = c.args;
  for (std::string& a : args) a = a == "PROJECT" ? project : a == "TARGET" ? target : a;

  const QmtRun run = RunQmt(args, {.output = Output::Null});

  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, c.status) << run.err.substr(0, 2000);
  EXPECT_LT(run.err.size(), 4096u) << run.err.substr(0, 2000);
  const long boundKiB = MemoryGoalKiB(size, lines);
  RecordProperty("peak_kib", std::to_string(run.child.peakKiB));
  RecordProperty("bound_kib", std::to_string(boundKiB));
  if (!Sanitized) {
    EXPECT_LE(run.child.peakKiB, boundKiB) << "file " << size << " bytes, " << lines << " lines";
  }
}

const std::string EmptyDocHead = "#title\nT\n#tab\nP\nf\n1\n#doc\n";
const std::string EmptyDocTail = "#eodoc\n#end\n";

// The end of a page: `count` flags and the project's end.
std::string FlagsAndEnd(int count) {
  std::string text;
  for (int f = 0; f < count; ++f) text += "f" + std::to_string(f) + "\n" + std::to_string(f) + "\n";
  return text + "#end\n";
}

INSTANTIATE_TEST_SUITE_P(
    Projects, CliCost,
    testing::Values(
        CostCase{"HugePageNameAndMistypedSet", "#tab\n", "PPPPPPPP", "\nf\n1\n#end\n",
                 {"apply", "PROJECT", "TARGET", "--set", "Pages/f=1"}, 2},
        CostCase{"HugePageNameShown", "#tab\n", "\xB1\x1b", "\nf\n1\n#end\n", {"show", "PROJECT"}, 0},
        CostCase{"HugePageNameCompleted", "#tab\n", "\xB1", "\n" + FlagsAndEnd(16),
                 {"complete-refs", "flags", "PROJECT"}, 0},
        CostCase{"EmptyDocLinesCheck", EmptyDocHead, "\n", EmptyDocTail, {"check", "PROJECT"}, 0},
        CostCase{"EmptyDocLinesDryRun", EmptyDocHead, "\n", EmptyDocTail,
                 {"apply", "--dry-run", "--all", "PROJECT", "TARGET"}, 0},
        CostCase{"EmptyDocLinesShowJson", EmptyDocHead, "\n", EmptyDocTail, {"show", "--json", "PROJECT"}, 0},
        CostCase{"EmptyDocLinesRead", EmptyDocHead, "\n", EmptyDocTail, {"read", "PROJECT", "TARGET"}, 0},
        CostCase{"LongDocLineOfControlsShowJson", EmptyDocHead, "\x1b", "\n" + EmptyDocTail,
                 {"show", "--json", "PROJECT"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmt_cli_test
