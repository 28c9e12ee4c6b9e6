// qmt as scripts run it: "qmt check" against a program that reads the same
// file into fresh memory and counts its lines (read_count_floor), on the
// 256 MiB project of document lines with LF line ends and on a 64 MiB one
// with CR LF line ends as a Windows editor writes them; "qmt apply --all"
// with 256 flags into a 1 MiB and a 1 GiB target, whose times must be the
// same; and "qmt diff" of two 256 MiB saves that differ in one byte of a
// thousand against "cmp -l" on the same pair, with its peak memory. Each run
// is a fresh process; the files are in the page cache after the first run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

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

void TimeRuns(benchmark::State& state, const std::vector<std::string>& argv) {
  bench::TimeProcess(argv);  // warm the page cache and the binary
  for (auto _ : state) state.SetIterationTime(bench::TimeProcess(argv));
}

// Each iteration runs the floor and then qmt check, so both meet the same
// load of the machine; the row's time is qmt check's, "floor_ms" the
// floor's and "vs_floor" the ratio of the two totals. "cpu_vs_floor" is the
// ratio of their processor times, which other work on a shared machine
// disturbs less than the wall-clock times.
void BM_QmtCheck(benchmark::State& state) {
  const std::string& path = DocProject(state.range(0), state.range(1));
  const std::vector<std::string> check = {QMT_CLI_PATH, "check", path};
  const std::vector<std::string> floor = {QMT_READ_COUNT_FLOOR_PATH, path};
  bench::TimeProcess(check);  // warm the page cache and the binaries
  bench::TimeProcess(floor);
  double checkTotal = 0;
  double floorTotal = 0;
  double checkCpu = 0;
  double floorCpu = 0;
  for (auto _ : state) {
    double cpu = 0;
    floorTotal += bench::TimeProcess(floor, 0, "/dev/null", &cpu);
    floorCpu += cpu;
    const double c = bench::TimeProcess(check, 0, "/dev/null", &cpu);
    checkTotal += c;
    checkCpu += cpu;
    state.SetIterationTime(c);
  }
  state.counters["floor_ms"] = 1e3 * floorTotal / static_cast<double>(state.iterations());
  state.counters["vs_floor"] = checkTotal / floorTotal;
  state.counters["cpu_vs_floor"] = checkCpu / floorCpu;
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

// Each iteration runs "cmp -l" and then qmt diff on the same pair, both
// listing every differing byte (status 1) into a file (cmp only compares
// when its output is /dev/null); the row's time is qmt diff's, "floor_ms"
// cmp's and "vs_floor" the ratio of the two totals. "peak_mib" is qmt
// diff's peak resident set in one more run, through peak_rss.
void BM_QmtDiff(benchmark::State& state) {
  const auto [oldPath, newPath] = DiffFiles(state.range(0));
  const std::string listing = bench::ScratchDir() + "/diff-listing";
  const std::vector<std::string> diff = {QMT_CLI_PATH, "diff", oldPath, newPath};
  const std::vector<std::string> floor = {"/usr/bin/cmp", "-l", oldPath, newPath};
  bench::TimeProcess(diff, 1, listing);  // warm the page cache and the binaries
  bench::TimeProcess(floor, 1, listing);
  double diffTotal = 0;
  double floorTotal = 0;
  for (auto _ : state) {
    floorTotal += bench::TimeProcess(floor, 1, listing);
    const double d = bench::TimeProcess(diff, 1, listing);
    diffTotal += d;
    state.SetIterationTime(d);
  }
  state.counters["floor_ms"] = 1e3 * floorTotal / static_cast<double>(state.iterations());
  state.counters["vs_floor"] = diffTotal / floorTotal;
  const std::string peakFile = bench::ScratchDir() + "/diff-peak";
  std::vector<std::string> measured = {QMT_PEAK_RSS_PATH, peakFile};
  measured.insert(measured.end(), diff.begin(), diff.end());
  bench::TimeProcess(measured, 1, listing);
  state.counters["peak_mib"] = std::stod(bench::ReadFile(peakFile)) / 1024;
}

void BM_QmtApplyAll(benchmark::State& state) {
  const auto [project, target] = ApplyFiles(state.range(0));
  TimeRuns(state, {QMT_CLI_PATH, "apply", "--all", project, target});
}

void Tune(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime();
  if (bench::Smoke()) b->Iterations(2);
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeSmokeFlag(argc, argv);
  const int64_t bigTarget = bench::Smoke() ? 16 : 1024;
  auto* check = benchmark::RegisterBenchmark("QmtCheck", BM_QmtCheck)->ArgNames({"MiB", "crlf"});
  check->Args({bench::Smoke() ? 1 : 256, 0})->Args({bench::Smoke() ? 1 : 64, 1})->Apply(Tune);
  // Three pairs of runs in each repetition: one pair of 256 MiB runs takes
  // about the half second a repetition would otherwise last.
  if (!bench::Smoke()) check->Iterations(3);
  benchmark::RegisterBenchmark("QmtDiff", BM_QmtDiff)->ArgName("MiB")->Arg(bench::Smoke() ? 1 : 256)->Apply(Tune);
  benchmark::RegisterBenchmark("QmtApplyAll", BM_QmtApplyAll)->ArgName("target_MiB")->Arg(1)->Arg(bigTarget)->Apply(Tune);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
