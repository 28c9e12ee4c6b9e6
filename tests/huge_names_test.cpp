// Page and flag names of many MiB: the tab and the list item show what a
// screen can, the tables keep every byte, and the window's memory stays
// within the goal for any project: 2 x the file + 16 bytes a line + 64 MiB.
#include <cstdio>
#include <cstdlib>

#include "gui_support.h"
#include "memory_goal.h"
#include "project/tables.h"

namespace qmt_test {
namespace {

constexpr size_t MiB = 1024 * 1024;

// A project whose one page and one flag have names of these many bytes:
// "ペ" (83 79 in code page 932) over and over, then "end".
std::string WriteHugeNamesProject(const ScratchFolder& dir, size_t pageNameBytes, size_t flagNameBytes) {
  const std::string path = dir / "huge.qmt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return path;
  const std::string chunk = [] {
    std::string c;
    for (int i = 0; i < 32768; ++i) c += "\x83\x79";
    return c;
  }();
  const auto name = [&](size_t bytes) {
    for (size_t done = 0; done < bytes; done += chunk.size())
      std::fwrite(chunk.data(), 1, std::min(chunk.size(), bytes - done), f);
    std::fputs("end\n", f);
  };
  std::fputs("#tab\n", f);
  name(pageNameBytes);
  name(flagNameBytes);
  std::fputs("$10\n#end\n", f);
  EXPECT_EQ(std::fclose(f), 0);
  return path;
}

class HugeNamesTest : public GuiTest {};

TEST_F(HugeNamesTest, TabAndListShowAScreenfulAndTablesKeepEveryByte) {
  Start({WriteHugeNamesProject(dir, 1 * MiB, 1 * MiB)});
  ASSERT_EQ(TabTexts().size(), 1);
  const QString tab = TabTexts()[0];
  ASSERT_EQ(FlagItems().size(), 1);
  const QString item = FlagItems()[0];
  EXPECT_EQ(tab.size(), 4096);
  EXPECT_EQ(item.size(), 4096);
  EXPECT_EQ(tab, QString(4096, QChar(u'ペ')));
  EXPECT_EQ(item, tab);
  EXPECT_EQ(PageNames->Line(0).size(), 1 * MiB + 3) << "the table keeps the whole name";
  EXPECT_EQ(FlagNames[0]->Line(0).substr(1 * MiB), "end");
  EXPECT_TRUE(TakeBoxes().empty());

  // The list opens and a write goes to the flag's offset as ever.
  ChooseFlag(0);
  const std::string target = dir.Write("t.sav", std::string(32, 'A'));
  Form1->Edit4->SetText(QString::fromStdString(target));
  TypeReplacing(Form1->Edit2, "66");
  Click(Form1->Button3);
  EXPECT_EQ(ReadFile(target)[16], 'B');
}

// The peak of this process's memory so far (VmHWM), in KiB: its own, not
// that of the process it was forked from.
long PeakKiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

// Starts the program with the project named in QMT_HUGE_PROJECT and shows it
// as a user would see it (the window drawn, the flag list opened); what that
// adds to the peak memory of this test program, which is already running
// Qt, must stay within QMT_PEAK_LIMIT_KIB. Run by the case below.
TEST_F(HugeNamesTest, DISABLED_ShowProjectNamedInEnvironment) {
  const char* path = std::getenv("QMT_HUGE_PROJECT");
  const char* limit = std::getenv("QMT_PEAK_LIMIT_KIB");
  ASSERT_NE(path, nullptr);
  ASSERT_NE(limit, nullptr);
  const long before = PeakKiB();
  Start({path});
  Form1->repaint();
  ChooseFlag(0);
  QApplication::processEvents();
  EXPECT_EQ(TabTexts().size(), 1);
  EXPECT_TRUE(TakeBoxes().empty());
  const long peak = PeakKiB();
  EXPECT_LE(peak - before, std::atol(limit));
  std::printf("peak memory %ld KiB, %ld KiB of it from start-up and the project (limit %s KiB)\n", peak,
              peak - before, limit);
}


// The peak memory of a child that shows a project with a 32 MiB page name and
// an 8 MiB flag name stays within the goal.
TEST_F(HugeNamesTest, ThirtyTwoMiBPageNameStaysWithinTheMemoryGoal) {
  if (Sanitized) GTEST_SKIP() << "the sanitizers' own bookkeeping is no measure of the program's memory";
  const std::string project = WriteHugeNamesProject(dir, 32 * MiB, 8 * MiB);
  const long lines = 6;
  const long goalKiB = MemoryGoalKiB(40 * MiB, lines);
  const ChildRun run = RunCaseInChild("HugeNamesTest.DISABLED_ShowProjectNamedInEnvironment",
                                      {{"QMT_HUGE_PROJECT", project}, {"QMT_PEAK_LIMIT_KIB", std::to_string(goalKiB)}});
  EXPECT_EQ(run.status, 0) << "the window with a 32 MiB page name and an 8 MiB flag name took more memory than "
                           << goalKiB << " KiB, or failed";
}

}  // namespace
}  // namespace qmt_test
