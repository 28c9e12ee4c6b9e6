// The project file loader on generated files of 1, 16 and 256 MiB, mostly
// document lines, with LF and with CR LF line ends; beside it the floor of
// any load, reading the same file into fresh memory and counting its lines
// (what read_count_floor does, here in the same process). Each load row also
// gives the load's peak memory, measured in a fresh process, against the
// file's size ("peak_mem_per_byte") and against its goal of 1.5 x the file +
// 16 bytes a line ("peak_vs_goal", at most 1).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "bench/read_count.h"
#include "project/loader.h"
#include "project/tables.h"

namespace {

constexpr int64_t MiB = 1 << 20;

std::string EolName(int64_t crlf) { return crlf ? "crlf" : "lf"; }

// The generated file for (size, line end), made once.
const std::string& InputPath(int64_t mib, int64_t crlf) {
  static std::map<std::pair<int64_t, int64_t>, std::string> paths;
  auto& path = paths[{mib, crlf}];
  if (path.empty()) {
    path = bench::ScratchDir() + "/doc-" + std::to_string(mib) + "mib-" + EolName(crlf) + ".qmt";
    bench::WriteFile(path, bench::MakeDocProject(static_cast<size_t>(mib * MiB), crlf ? "\r\n" : "\n"));
  }
  return path;
}

// The growth of the resident set from before a load of `path` to its
// high-water mark, in this process, which must have loaded nothing before.
int64_t MeasurePeak(const std::string& path) {
  // Reset the high-water mark to the present resident set.
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  const int64_t before = bench::ProcStatusBytes("VmRSS");
  ProjectFileName = path;
  if (LoadProject() != 0) return -1;
  return bench::ProcStatusBytes("VmHWM") - before;
}

// The same in a fresh run of this program, so that no free memory of
// earlier loads is reused.
int64_t LoadPeakBytes(const std::string& path) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/proc/self/exe", "bench_loader", "--peak-of", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fds[1]);
  char text[64] = {};
  const ssize_t n = ::read(fds[0], text, sizeof text - 1);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return n > 0 ? std::strtoll(text, nullptr, 10) : -1;
}

void BM_Load(benchmark::State& state) {
  const std::string& path = InputPath(state.range(0), state.range(1));
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  // The peak first, from a process whose heap holds no earlier load.
  const int64_t peak = LoadPeakBytes(path);
  ProjectFileName = path;
  for (auto _ : state) {
    if (LoadProject() != 0) state.SkipWithError("the load failed");
    benchmark::DoNotOptimize(PageDocs[15]->Count());
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["peak_mem_per_byte"] = static_cast<double>(peak) / static_cast<double>(size);
  // Every line of the generated files ends with an LF.
  const auto lines = static_cast<double>(bench::ReadAndCountLines(path.c_str()));
  state.counters["peak_vs_goal"] = static_cast<double>(peak) / (1.5 * static_cast<double>(size) + 16 * lines);
  state.counters["doc_lines"] = PageDocs[0]->Count() * 16.0;
  // Leave no tables behind for the next benchmark to free.
  FreePageLists();
  CreatePageLists();
}

void BM_ReadAndCount(benchmark::State& state) {
  const std::string& path = InputPath(state.range(0), state.range(1));
  for (auto _ : state) {
    const long lines = bench::ReadAndCountLines(path.c_str());
    if (lines < 0) state.SkipWithError("the file could not be read");
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

// Each load is followed by its floor on the same file, so that the two rows
// of a ratio are measured one right after the other, under the same load of
// the machine.
void Register() {
  for (int64_t mib : bench::Smoke() ? std::vector<int64_t>{1} : std::vector<int64_t>{1, 16, 256}) {
    for (int64_t crlf : {0, 1}) {
      for (auto* b : {benchmark::RegisterBenchmark("Load", BM_Load),
                      benchmark::RegisterBenchmark("ReadAndCount", BM_ReadAndCount)}) {
        b->ArgNames({"MiB", "crlf"})->Args({mib, crlf})->Unit(benchmark::kMillisecond)->UseRealTime();
        if (bench::Smoke()) b->Iterations(2);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-of") == 0) {
    std::printf("%lld\n", static_cast<long long>(MeasurePeak(argv[2])));
    return 0;
  }
  bench::TakeSmokeFlag(argc, argv);
  CreatePageLists();
  Register();
  return bench::RunInterleaved(argc, argv);
}
