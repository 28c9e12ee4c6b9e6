// A page change in the main window on the offscreen platform, timed as the
// user sees it: from choosing the tab to the window repainted. Onto a page
// of 20,000 and of 100,000 document lines, on its first view after a load
// and when shown again; beside the floor, a plain QPlainTextEdit of the
// memo's size and font given the same text and repainted. The floor and the
// page changes run interleaved (random interleaving of the repetitions).
// And a project with a page name of many MiB, loaded into the window and
// into no window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocument>
#include <memory>
#include <vector>

#include "app/startup.h"
#include "bench/bench_support.h"
#include "forms/main.h"
#include "forms/page_documents.h"
#include "platform/application.h"
#include "project/loader.h"
#include "project/tables.h"
#include "text/cp932.h"

namespace {

// A project whose first page has a document of `lines` lines; two more
// pages of three lines each.
std::string BigPageProject(int lines) {
  std::string path = bench::ScratchDir() + "/page-" + std::to_string(lines) + ".qmt";
  bench::WriteFile(path, bench::MakeBigPageProject(lines, 3));
  return path;
}

bool Load(benchmark::State& state, const std::string& path) {
  ProjectFileName = path;
  if (LoadProject() != 0 || PageNames->Count() < 2) {
    state.SkipWithError("the project did not load");
    return false;
  }
  return true;
}

// Whatever the last step left for later: layout, repaint.
void Settle() { QApplication::processEvents(); }

// Chooses a tab as a click on it does, and lets the window repaint.
void ChooseTab(int index) {
  Form1->TabControl1->Bar()->setCurrentIndex(index);
  Settle();
}

bool ShowsPage(int page) {
  return Form1->Memo1->View()->document()->blockCount() == std::max(1, PageDocs[page]->Count());
}

void Finish(benchmark::State& state, int page) {
  if (!ShowsPage(page)) state.SkipWithError("the memo does not show the page");
  state.counters["doc_lines"] = PageDocs[page]->Count();
}

// Onto the long page 0 from page 1, its first showing since the project
// was loaded: each iteration loads the project again and forgets the text
// of page 0, which the load has shown (not timed).
void BM_FirstView(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!Load(state, path)) return;
    ChooseTab(1);
    DropPageDocuments(Form1->Memo1);
    ShowPage(1);
    Settle();
    state.ResumeTiming();
    ChooseTab(0);
  }
  Finish(state, 0);
}

// Onto the long page 0 from page 1, both shown before.
void BM_ShownAgain(benchmark::State& state, const std::string& path) {
  if (!Load(state, path)) return;
  ChooseTab(0);
  ChooseTab(1);
  for (auto _ : state) {
    ChooseTab(0);
    state.PauseTiming();
    ChooseTab(1);
    state.ResumeTiming();
  }
  ChooseTab(0);
  Finish(state, 0);
}

// The floor: a plain text edit in the memo's place, of its size and font,
// given page 0's text (already decoded) and repainted.
void BM_PlainTextEdit(benchmark::State& state, const std::string& path) {
  if (!Load(state, path)) return;
  QString text;
  for (int i = 0; i < PageDocs[0]->Count(); ++i) {
    const std::string_view line = PageDocs[0]->Line(i);
    std::u16string units(line.size(), u'\0');
    units.resize(Cp932ToUtf16(line, units.data()));
    if (i > 0) text += QLatin1Char('\n');
    text += QStringView(units);
  }
  auto edit = std::make_unique<QPlainTextEdit>(Form1->GroupBox3);
  edit->setGeometry(Form1->Memo1->View()->geometry());
  edit->setFont(Form1->Memo1->View()->font());
  edit->setReadOnly(true);
  edit->show();
  Settle();
  for (auto _ : state) {
    edit->setPlainText(text);
    Settle();
    state.PauseTiming();
    edit->clear();
    Settle();
    state.ResumeTiming();
  }
  edit->setPlainText(text);
  if (edit->document()->blockCount() != std::max(1, PageDocs[0]->Count()))
    state.SkipWithError("the text edit does not hold the page");
  state.counters["doc_lines"] = PageDocs[0]->Count();
}

// A project with one page whose name is `bytes` long (code page 932 "ペ"
// over and over) and one flag.
std::string HugePageNamePath(size_t bytes) {
  std::string text = "#tab\n";
  text.reserve(bytes + 32);
  for (size_t i = 0; i + 1 < bytes; i += 2) text += "\x83\x79";
  text += "\nflag\n$10\n#end\n";
  const std::string path = bench::ScratchDir() + "/page-name-" + std::to_string(bytes) + ".qmt";
  bench::WriteFile(path, text);
  return path;
}

// Shows nothing: the loader's own work, the floor of a load into the window.
class NoWindow : public LoaderWindow {
public:
  void SetTitleCaption(const std::string&) override {}
  void SetTabs(const TStringList&) override {}
  void RepaintTabs() override {}
  void ShowPage(int) override {}
  void ShowFlagValue() override {}
  void ShowLoadError(const std::string&) override {}
};

// Loads the project into the window and lets it lay out and repaint, or
// (windowless) only loads it.
void BM_HugePageName(benchmark::State& state, const std::string& path, size_t bytes, bool windowless) {
  NoWindow none;
  if (windowless) SetLoaderWindow(&none);
  ProjectFileName = path;
  for (auto _ : state) {
    if (LoadProject() != 0) state.SkipWithError("the project did not load");
    Settle();
  }
  LinkMainWindow();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeSmokeFlag(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  RegisterResources();
  char* qtArgv[] = {argv[0], nullptr};
  TApplication app(1, qtArgv);
  if (!CreateApplicationForms()) return 1;
  Form1->show();
  Settle();

  auto tune = [](benchmark::internal::Benchmark* b, int iterations) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Smoke() ? 2 : iterations);
  };
  for (const int lines : {20000, 100000}) {
    const int n = bench::Smoke() ? lines / 100 : lines;
    const std::string path = BigPageProject(n);
    const std::string size = std::to_string(lines / 1000) + "k_lines";
    tune(benchmark::RegisterBenchmark(("PageChange/first_view/" + size).c_str(), BM_FirstView, path), 10);
    tune(benchmark::RegisterBenchmark(("PageChange/shown_again/" + size).c_str(), BM_ShownAgain, path), 50);
    tune(benchmark::RegisterBenchmark(("PlainTextEdit/" + size).c_str(), BM_PlainTextEdit, path), 10);
  }
  const std::string sample = QMT_SOURCE_DIR "/examples/sample.qmt";
  tune(benchmark::RegisterBenchmark("PageChange/first_view/sample", BM_FirstView, sample), 50);
  tune(benchmark::RegisterBenchmark("PageChange/shown_again/sample", BM_ShownAgain, sample), 200);
  // A page name of many MiB: the window's part is what it costs beyond the
  // loader alone, and time grows in step with the name.
  for (const size_t mib : {8, 32}) {
    const size_t bytes = (bench::Smoke() ? mib / 8 : mib) << 20;
    const std::string size = std::to_string(bench::Smoke() ? mib / 8 : mib) + "MiB";
    const std::string path = HugePageNamePath(bytes);
    tune(benchmark::RegisterBenchmark(("HugePageName/window/" + size).c_str(), BM_HugePageName, path, bytes, false), 5);
    tune(benchmark::RegisterBenchmark(("HugePageName/loader_only/" + size).c_str(), BM_HugePageName, path, bytes, true), 5);
  }

  const int status = bench::RunInterleaved(argc, argv);
  Form1->hide();
  return status;
}
