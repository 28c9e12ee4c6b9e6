// The start of qmtedit to its first shown window, and the memory it holds
// once idle, on the offscreen platform, each beside plain_window (a plain Qt
// program that shows the same window with the same texts) started in the
// same iteration. Each run starts the program afresh and stops the clock
// when Qt reports that it has painted the top-level window and flushed it to
// the screen (the category qt.widgets.painting, which the programs leave to
// Qt); it then waits until the program has gone idle, reads its resident
// set, and kills it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "project/loader.h"
#include "project/tables.h"
#include "text/cp932.h"

extern char** environ;

namespace {

constexpr const char* Marker = "qt.widgets.painting: Flushing top level";

// CPU time of every thread of `pid` so far, in seconds.
double ProcessCpuSeconds(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name + "/schedstat");
      double ns = 0;
      if (in >> ns) total += ns / 1e9;
    }
    ::closedir(d);
  }
  return total;
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("QT_LOGGING_RULES=", 0) == 0 ||
        v.rfind("QT_MESSAGE_PATTERN=", 0) == 0 || v.rfind("QT_LOGGING_CONF=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("QT_LOGGING_RULES=qt.widgets.painting=true");
  return env;
}

struct Run {
  double seconds = 0;     // start to the first flush of the window
  double cpuSeconds = 0;  // CPU time of the program by then
  double rssBytes = 0;    // its resident set once idle
  bool ok = false;
};

// Reads what the program writes to standard error into `pending`, for up
// to `timeoutMs`; false when the program has closed it or failed to write.
bool ReadSome(int fd, std::string& pending, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n < 0) return errno == EINTR;
  if (n == 0) return false;
  pending.append(buf, static_cast<size_t>(n));
  return true;
}

// Waits until the program has taken no CPU time for 100 ms (at most 5 s),
// reading on what it writes so that it never waits for the pipe.
void WaitUntilIdle(pid_t pid, int fd) {
  std::string ignored;
  double last = ProcessCpuSeconds(pid);
  int quiet = 0;
  for (int i = 0; i < 250 && quiet < 5; ++i) {
    const double start = bench::Now();
    while (bench::Now() - start < 0.02) {
      if (!ReadSome(fd, ignored, 20)) return;
      ignored.clear();
    }
    const double now = ProcessCpuSeconds(pid);
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

Run StartOnce(const std::vector<std::string>& argv) {
  static const std::vector<std::string> env = Environment();
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Run run;
  const double start = bench::Now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return {};
  }
  std::string pending;
  // A program that shows nothing within half a minute has failed.
  while (bench::Now() - start < 30 && ReadSome(fds[0], pending, 1000)) {
    if (pending.find(Marker) != std::string::npos) {
      run.seconds = bench::Now() - start;
      run.cpuSeconds = ProcessCpuSeconds(pid);
      run.ok = true;
      break;
    }
    // Keep only a tail that may hold the start of the marker.
    const size_t keep = std::strlen(Marker);
    if (pending.size() > keep) pending.erase(0, pending.size() - keep);
  }
  if (run.ok) {
    WaitUntilIdle(pid, fds[0]);
    run.rssBytes = static_cast<double>(bench::ProcStatusBytes("VmRSS", std::to_string(pid)));
  }
  ::kill(pid, SIGKILL);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

// Each iteration starts the floor and the program, in turn the one and the
// other first, so that both meet the same load of the machine. The row's
// time is the program's; "floor_ms" is the floor's and "vs_floor" the ratio
// of the two totals; "cpu_ms" is the program's processor time by its first
// flush and "cpu_vs_floor" the ratio of the two totals of that; "rss_mib",
// "floor_rss_mib" and "rss_vs_floor" the same for the resident set once idle.
void BM_Start(benchmark::State& state, std::vector<std::string> program, std::vector<std::string> floor) {
  double seconds = 0, floorSeconds = 0, cpu = 0, floorCpu = 0, rss = 0, floorRss = 0;
  bool floorFirst = true;
  for (auto _ : state) {
    Run p, f;
    if (floorFirst) f = StartOnce(floor);
    p = StartOnce(program);
    if (!floorFirst) f = StartOnce(floor);
    floorFirst = !floorFirst;
    if (!p.ok || !f.ok) {
      state.SkipWithError("a program showed no window");
      return;
    }
    state.SetIterationTime(p.seconds);
    seconds += p.seconds;
    floorSeconds += f.seconds;
    cpu += p.cpuSeconds;
    floorCpu += f.cpuSeconds;
    rss += p.rssBytes;
    floorRss += f.rssBytes;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = 1e3 * cpu / n;
  state.counters["floor_ms"] = 1e3 * floorSeconds / n;
  state.counters["vs_floor"] = seconds / floorSeconds;
  state.counters["cpu_vs_floor"] = cpu / floorCpu;
  state.counters["rss_mib"] = rss / n / (1 << 20);
  state.counters["floor_rss_mib"] = floorRss / n / (1 << 20);
  state.counters["rss_vs_floor"] = rss / floorRss;
}

// The texts that qmtedit shows for `project` and `target`, in the form
// plain_window reads: the project loaded as qmtedit loads it, its texts
// decoded as the window decodes them.
std::string WindowTexts(const std::string& project, const std::string& target) {
  CreatePageLists();
  ProjectFileName = project;
  if (LoadProject() != 0 || PageNames->Count() == 0) {
    std::fprintf(stderr, "bench: %s did not load\n", project.c_str());
    std::exit(2);
  }
  std::string out = "title\t" + Cp932ToUtf8(ProjectTitle) + "\n";
  for (int i = 0; i < PageNames->Count(); ++i) out += "tab\t" + Cp932ToUtf8(PageNames->Line(i)) + "\n";
  for (int i = 0; i < FlagNames[0]->Count(); ++i) out += "flag\t" + Cp932ToUtf8(FlagNames[0]->Line(i)) + "\n";
  for (int i = 0; i < PageDocs[0]->Count(); ++i) out += "doc\t" + Cp932ToUtf8(PageDocs[0]->Line(i)) + "\n";
  out += "target\t" + target + "\n";
  FreePageLists();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeSmokeFlag(argc, argv);
  const std::string project = QMT_SOURCE_DIR "/examples/sample.qmt";
  const std::string target = bench::ScratchDir() + "/sample.sav";
  bench::WriteFile(target, bench::ReadFile(QMT_SOURCE_DIR "/examples/sample.sav"));
  const std::string texts = bench::ScratchDir() + "/sample-texts";
  bench::WriteFile(texts, WindowTexts(project, target));
  auto tune = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseManualTime();
    b->Iterations(bench::Smoke() ? 2 : 20);
  };
  tune(benchmark::RegisterBenchmark("Start/qmtedit", BM_Start, std::vector<std::string>{QMT_QMTEDIT_PATH},
                                    std::vector<std::string>{QMT_PLAIN_WINDOW_PATH}));
  tune(benchmark::RegisterBenchmark("Start/qmtedit_sample", BM_Start,
                                    std::vector<std::string>{QMT_QMTEDIT_PATH, project, target},
                                    std::vector<std::string>{QMT_PLAIN_WINDOW_PATH, texts}));
  return bench::RunInterleaved(argc, argv);
}
