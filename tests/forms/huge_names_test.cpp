// Page and flag names and documents of many MiB: the tab and the list item
// show what a screen can, the document box at most 100,000 lines, 64 Ki
// characters a line and 6 Mi in all, the tables keep every byte, and the
// window's memory stays within the goal for any project: 2 x the file + 16
// bytes a line + 64 MiB.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "gui_support.h"
#include "memory_goal.h"
#include "project/tables.h"

// After the program's own headers, whose names Windows' would take as macros.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#endif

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

// A project whose one page's document is `lines` lines of `line` each.
std::string WriteDocumentProject(const ScratchFolder& dir, const std::string& line, size_t lines) {
  const std::string path = dir / "doc.qmt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return path;
  std::fputs("#tab\nP\nF\n10\n#doc\n", f);
  const std::string piece = line + "\n";
  for (size_t i = 0; i < lines; ++i) std::fwrite(piece.data(), 1, piece.size(), f);
  std::fputs("#eodoc\n#end\n", f);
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

// The document box shows a document whole up to its limits, and a longer
// one cut, with a last line "…"; the tables keep every line.
TEST_F(HugeNamesTest, DocumentBoxShowsAtMostItsLimits) {
  const auto repeat = [](std::string_view piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const struct {
    const char* name;
    std::string line;
    size_t lines;
    QString firstShown;
    qsizetype shownLines;  // with the "…" of a cut
    bool cut;
  } cases[] = {
      {"100,000 lines, whole", "x", 100'000, "x", 100'000, false},
      {"100,001 lines, cut", "x", 100'001, "x", 100'001, true},
      {"a line of 64 Ki characters, whole", repeat("\x83\x79", 65536), 1, QString(65536, QChar(u'ペ')), 1, false},
      {"a line of 64 Ki + 1 characters, cut", std::string(65537, 'y'), 1, QString(65536, QChar(u'y')), 2, true},
      // 97 lines of 65,535 characters and their line ends pass 6 Mi.
      {"6 Mi characters in all, then cut", std::string(65535, 'z'), 98, QString(65535, QChar(u'z')), 98, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start({WriteDocumentProject(dir, c.line, c.lines)});
    const QStringList shown = Form1->Memo1->Lines();
    ASSERT_EQ(shown.size(), c.shownLines);
    EXPECT_EQ(shown.first(), c.firstShown);
    EXPECT_EQ(shown.last() == QStringLiteral("…"), c.cut);
    EXPECT_EQ(static_cast<size_t>(PageDocs[0]->Count()), c.lines) << "the table keeps every line";
    EXPECT_EQ(PageDocs[0]->Line(static_cast<int>(c.lines) - 1), c.line);
    EXPECT_TRUE(TakeBoxes().empty());
    Stop();
  }
}

// The peak of this process's memory so far (VmHWM; on Windows the peak
// working set), in KiB: its own, not that of the process it was started from.
long PeakKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
#endif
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
  ASSERT_GE(before, 0) << "this system tells no peak memory";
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


// The peak memory of a child that shows a hostile project stays within the
// goal: huge names, a million empty document lines, one document line of
// 16 MiB, the most the document box shows, 16 MiB of ordinary lines.
TEST_F(HugeNamesTest, HostileProjectsStayWithinTheMemoryGoal) {
  if (Sanitized) GTEST_SKIP() << "the sanitizers' own bookkeeping is no measure of the program's memory";
  const std::string ordinary = "abc \x83\x79\x83\x79 defgh abc \x83\x79\x83\x79 defgh abc \x83\x79\x83\x79 defghijk";
  const struct {
    const char* name;
    std::function<std::string()> write;
    long lines;
  } cases[] = {
      {"a 32 MiB page name and an 8 MiB flag name", [&] { return WriteHugeNamesProject(dir, 32 * MiB, 8 * MiB); }, 6},
      {"1 Mi empty document lines", [&] { return WriteDocumentProject(dir, "", MiB); }, MiB + 7},
      {"one document line of 16 MiB", [&] { return WriteDocumentProject(dir, std::string(16 * MiB, 'w'), 1); }, 8},
      {"100,000 document lines of 63 characters, about as much as the box shows",
       [&] { return WriteDocumentProject(dir, std::string(63, 'a'), 100'000); }, 100'007},
      {"16 MiB of ordinary document lines", [&] { return WriteDocumentProject(dir, ordinary, 16 * MiB / 48); },
       16 * MiB / 48 + 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = c.write();
    const long goalKiB = MemoryGoalKiB(std::filesystem::file_size(project), c.lines);
    const ChildRun run = RunCaseInChild("HugeNamesTest.DISABLED_ShowProjectNamedInEnvironment",
                                        {{"QMT_HUGE_PROJECT", project}, {"QMT_PEAK_LIMIT_KIB", std::to_string(goalKiB)}});
    EXPECT_EQ(run.status, 0) << "the window took more memory than " << goalKiB << " KiB, or failed";
  }
}

}  // namespace
}  // namespace qmt_test
