// qmt as scripts run it, each command beside the floor it is held to, the
// two run in turn in every iteration so that both meet the same load of the
// machine:
// - "qmt check" beside read_count_floor (reads the same file into fresh
//   memory and counts its lines), on the 256 MiB project of document lines
//   with LF line ends and on a 64 MiB one with CR LF line ends as a Windows
//   editor writes them;
// - "qmt show" beside "iconv -f CP932 -t UTF-8" of the same 256 MiB file,
//   and its peak memory against the file's size;
// - "qmt read" beside "qmt check" of the same 256 MiB project;
// - "qmt apply --all" with 256 flags into a 1 GiB target beside apply_floor,
//   which does the same durable work on the same target (the old bytes
//   read, the same journal written and flushed with its folder, the bytes
//   written and flushed, the journal removed);
// - "qmt diff" of two 256 MiB saves that differ in one byte of a thousand
//   beside "cmp -l" on the same pair, and its peak memory.
// Each run is a fresh process; the files are in the page cache after the
// first run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

constexpr int64_t MiB = 1 << 20;

const std::string& DocProject(int64_t mib, int64_t crlf) {
  static std::map<std::pair<int64_t, int64_t>, std::string> paths;
  std::string& path = paths[{mib, crlf}];
  if (path.empty()) {
    path = bench::ScratchDir() + "/check-" + std::to_string(mib) + "mib-" + (crlf ? "crlf" : "lf") + ".qmt";
    bench::WriteFile(path, bench::MakeDocProject(static_cast<size_t>(mib * MiB), crlf ? "\r\n" : "\n"));
  }
  return path;
}

// A target of `mib` MiB and a project of 256 flags spread over all of it.
std::pair<std::string, std::string> ApplyFiles(int64_t mib) {
  static std::map<int64_t, std::pair<std::string, std::string>> files;
  auto& f = files[mib];
  if (f.first.empty()) {
    const std::string base = bench::ScratchDir() + "/apply-" + std::to_string(mib) + "mib";
    f = {base + ".qmt", base + ".sav"};
    bench::WriteFile(f.first, bench::MakeFlagProject(mib * MiB));
    bench::MakeFilledFile(f.second, mib * MiB);
  }
  return f;
}

// Two saves of `mib` MiB; the second differs from the first in every
// thousandth byte.
std::pair<std::string, std::string> DiffFiles(int64_t mib) {
  static std::map<int64_t, std::pair<std::string, std::string>> files;
  auto& f = files[mib];
  if (f.first.empty()) {
    const std::string base = bench::ScratchDir() + "/diff-" + std::to_string(mib) + "mib";
    f = {base + ".old", base + ".new"};
    std::string bytes(static_cast<size_t>(mib * MiB), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    bench::WriteFile(f.first, bytes);
    for (size_t i = 0; i < bytes.size(); i += 1000) bytes[i] = static_cast<char>(~bytes[i]);
    bench::WriteFile(f.second, bytes);
  }
  return f;
}

struct Command {
  std::vector<std::string> argv;
  int status = 0;                       // the exit status it must end with
  std::string output = "/dev/null";     // its standard output
};

// Runs `measured` and `floor` once each untimed (the page cache and the
// binaries warm), then both in every iteration, in turn the one and the
// other first. The row's time is the measured command's; "floor_ms" is the
// floor's, "vs_floor" the ratio of the two totals and "cpu_vs_floor" the
// ratio of their processor times (user and system), which other work on a
// shared machine disturbs less than the wall-clock times.
void TimePair(benchmark::State& state, const Command& measured, const Command& floor) {
  bench::TimeProcess(measured.argv, measured.status, measured.output);
  bench::TimeProcess(floor.argv, floor.status, floor.output);
  double total = 0, floorTotal = 0, cpuTotal = 0, floorCpuTotal = 0;
  bool floorFirst = true;
  for (auto _ : state) {
    double cpu = 0, floorCpu = 0, floorSeconds = 0;
    if (floorFirst) floorSeconds = bench::TimeProcess(floor.argv, floor.status, floor.output, &floorCpu);
    const double seconds = bench::TimeProcess(measured.argv, measured.status, measured.output, &cpu);
    if (!floorFirst) floorSeconds = bench::TimeProcess(floor.argv, floor.status, floor.output, &floorCpu);
    floorFirst = !floorFirst;
    state.SetIterationTime(seconds);
    total += seconds;
    floorTotal += floorSeconds;
    cpuTotal += cpu;
    floorCpuTotal += floorCpu;
  }
  state.counters["floor_ms"] = 1e3 * floorTotal / static_cast<double>(state.iterations());
  state.counters["vs_floor"] = total / floorTotal;
  state.counters["cpu_vs_floor"] = cpuTotal / floorCpuTotal;
}

// The peak resident set of one more run of `c`, in bytes, through peak_rss
// (a child spawned from the benchmark would report the benchmark's own).
double PeakBytes(const Command& c) {
  const std::string peakFile = bench::ScratchDir() + "/peak";
  std::vector<std::string> argv = {QMT_PEAK_RSS_PATH, peakFile};
  argv.insert(argv.end(), c.argv.begin(), c.argv.end());
  bench::TimeProcess(argv, c.status, c.output);
  return 1024 * std::stod(bench::ReadFile(peakFile));
}

// quiet:1 runs "qmt check --quiet", which only loads the file; plain "qmt
// check" also looks at every shown byte for the warnings.
void BM_QmtCheck(benchmark::State& state) {
  const std::string& path = DocProject(state.range(0), state.range(1));
  Command check = {{QMT_CLI_PATH, "check", path}};
  if (state.range(2) != 0) check.argv.push_back("--quiet");
  TimePair(state, check, {{QMT_READ_COUNT_FLOOR_PATH, path}});
}

// "peak_vs_file" is qmt show's peak resident set against the file's size.
void BM_QmtShow(benchmark::State& state) {
  const std::string& path = DocProject(state.range(0), 0);
  const Command show = {{QMT_CLI_PATH, "show", path}};
  TimePair(state, show, {{"/usr/bin/iconv", "-f", "CP932", "-t", "UTF-8", path}});
  state.counters["peak_vs_file"] = PeakBytes(show) / static_cast<double>(std::filesystem::file_size(path));
}

void BM_QmtRead(benchmark::State& state) {
  const std::string& path = DocProject(state.range(0), 0);
  // The generated project's flags lie below 2 KiB.
  const std::string target = bench::ScratchDir() + "/read.sav";
  bench::MakeFilledFile(target, 4096);
  // The floor loads the project as read does, without looking for warnings.
  TimePair(state, {{QMT_CLI_PATH, "read", path, target}}, {{QMT_CLI_PATH, "check", "--quiet", path}});
}

// Both write the same 256 bytes into the same target.
void BM_QmtApplyAll(benchmark::State& state) {
  const auto [project, target] = ApplyFiles(state.range(0));
  std::vector<std::string> floor = {QMT_APPLY_FLOOR_PATH, target};
  for (const int64_t offset : bench::FlagOffsets(state.range(0) * MiB)) floor.push_back(std::to_string(offset));
  TimePair(state, {{QMT_CLI_PATH, "apply", "--all", project, target}}, {floor});
}

// Both list every differing byte (status 1) into a file: cmp only compares
// when its output is /dev/null. "peak_mib" is qmt diff's peak resident set.
void BM_QmtDiff(benchmark::State& state) {
  const auto [oldPath, newPath] = DiffFiles(state.range(0));
  const std::string listing = bench::ScratchDir() + "/diff-listing";
  const Command diff = {{QMT_CLI_PATH, "diff", oldPath, newPath}, 1, listing};
  TimePair(state, diff, {{"/usr/bin/cmp", "-l", oldPath, newPath}, 1, listing});
  state.counters["peak_mib"] = PeakBytes(diff) / MiB;
}

void Tune(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime();
  if (bench::Smoke()) b->Iterations(2);
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeSmokeFlag(argc, argv);
  const bool smoke = bench::Smoke();
  const int64_t big = smoke ? 1 : 256;
  // Three pairs of runs in each repetition of the commands that read 256 MiB:
  // one pair takes about the half second a repetition would otherwise last.
  const auto pairs = [](benchmark::internal::Benchmark* b) {
    Tune(b);
    if (!bench::Smoke()) b->Iterations(3);
  };
  benchmark::RegisterBenchmark("QmtCheck", BM_QmtCheck)
      ->ArgNames({"MiB", "crlf", "quiet"})
      ->Args({big, 0, 0})
      ->Args({big, 0, 1})
      ->Args({smoke ? 1 : 64, 1, 0})
      ->Args({smoke ? 1 : 64, 1, 1})
      ->Apply(pairs);
  benchmark::RegisterBenchmark("QmtShow", BM_QmtShow)->ArgName("MiB")->Arg(big)->Apply(pairs);
  benchmark::RegisterBenchmark("QmtRead", BM_QmtRead)->ArgName("MiB")->Arg(big)->Apply(pairs);
  benchmark::RegisterBenchmark("QmtDiff", BM_QmtDiff)->ArgName("MiB")->Arg(big)->Apply(Tune);
  benchmark::RegisterBenchmark("QmtApplyAll", BM_QmtApplyAll)
      ->ArgName("target_MiB")
      ->Arg(smoke ? 16 : 1024)
      ->Apply(Tune);
  return bench::RunInterleaved(argc, argv);
}
