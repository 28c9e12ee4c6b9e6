/*
 * Builds the benchmarks' inputs and runs and times their child processes. The smoke switch is a
 * file-level flag that TakeSmokeFlag sets and Smoke reads. The scratch folder is a function-local
 * static: it is made on the first ScratchDir call and removed by its destructor when the program
 * exits, including through Fail's std::exit. The generators build CP932 project text from Mersenne
 * Twister engines with fixed seeds, so every run writes the same bytes. TimeProcess spawns a child
 * and waits for it with wait4 to get that child's own resource usage.
 */
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

// posix_spawn is passed this, so each timed child inherits the benchmark's environment.
extern char** environ;

namespace bench {
namespace {

bool g_smoke = false;

// Exit status 2 sets a setup failure apart from a benchmark's own status.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(2);
}

// mkdtemp fills in the XXXXXX in place. The destructor uses the error_code overload of remove_all,
// so a failed cleanup at exit is ignored and throws nothing.
class Scratch {
public:
  Scratch() {
    const char* base = std::getenv("QMT_BENCH_DIR");
    if (!base || !*base) base = std::getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    std::string templ = std::string(base) + "/qmt-bench.XXXXXX";
    if (!::mkdtemp(templ.data())) Fail("cannot make a folder under " + std::string(base));
    path_ = templ;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// UTF-8 to code page 932, for the generator's word pool.
std::string ToCp932(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail("no CP932 converter");
  // This leaves more room than the pool's text needs. If the room ran out, iconv would return -1
  // and Fail would end the program rather than truncate the text.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) Fail("CP932 conversion");
  iconv_close(cd);
  // outLeft is the unused tail, so this keeps only the bytes iconv wrote.
  out.resize(out.size() - outLeft);
  return out;
}

// Pieces of document text; a line joins one to four of them.
const std::vector<std::string>& Pieces() {
  // The lambda runs once, on the first call, so each piece is converted only once per process.
  static const std::vector<std::string> pieces = [] {
    const char* utf8[] = {
        "アイテムの所持数を書き換えます。",
        "値がそのまま個数です。",
        "99個までにしてください。",
        "1 で所持、0 で未所持です。",
        "鍵を持たずに北の塔へ入ると、",
        "扉の前から先へ進めなくなるので注意してください。",
        "物語の進み具合を表すフラグです。",
        "ﾌﾗｸﾞの値は 0 から 255 まで。",
        "Values are raw bytes. ",
        "See the notes below. ",
        "0x40: potion count, ",
        "the hero's level (1-99). ",
    };
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(ToCp932(s));
    return out;
  }();
  return pieces;
}

void AppendDocLine(std::string& out, std::mt19937& rng, std::string_view eol) {
  const auto& pieces = Pieces();
  // About one call in twelve gives an empty line.
  if (rng() % 12 == 0) {  // now and then an empty line
    out.append(eol);
    return;
  }
  // Each line joins 1 to 4 pieces, picked with repeats allowed.
  const unsigned n = 1 + rng() % 4;
  for (unsigned i = 0; i < n; ++i) out.append(pieces[rng() % pieces.size()]);
  out.append(eol);
}

void AppendLine(std::string& out, std::string_view text, std::string_view eol) {
  out.append(text);
  out.append(eol);
}

}  // namespace

// Compacts argv in place and keeps argv[0]. For example, {"b", "--smoke", "--x"} becomes {"b",
// "--x"} with argc 2 and argv[2] = nullptr. That slot lies inside the original array because kept
// never exceeds argc.
void TakeSmokeFlag(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      g_smoke = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
}

bool Smoke() { return g_smoke; }

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.path();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush forces the buffered bytes out, so a write error shows here instead of being lost
  // when the stream is closed.
  if (!out.flush()) Fail("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string MakeDocProject(size_t bytes, std::string_view eol) {
  // A fixed seed makes the same document lines on every call with the same arguments.
  std::mt19937 rng(12345);
  std::string head;
  AppendLine(head, "; generated for the loader benchmark", eol);
  AppendLine(head, "#title", eol);
  AppendLine(head, ToCp932("ベンチマーク用プロジェクト"), eol);
  AppendLine(head, "#copy", eol);
  AppendLine(head, "qmtedit bench", eol);
  std::string out;
  out.reserve(bytes + 4096);
  out = head;
  // The bytes left after the header are split evenly over 16 pages. For 1 MiB and a 100-byte
  // header, each page gets (1048576 - 100) / 16 = 65529 bytes. If the header alone reaches
  // `bytes`, the pages get no document lines.
  const size_t perPage = bytes > out.size() ? (bytes - out.size()) / 16 : 0;
  for (int p = 0; p < 16; ++p) {
    // pageEnd is taken before the flag lines, so those lines count against the page's share.
    const size_t pageEnd = out.size() + perPage;
    AppendLine(out, "#tab", eol);
    AppendLine(out, ToCp932("ページ") + std::to_string(p), eol);
    for (int f = 0; f < 16; ++f) {
      AppendLine(out, ToCp932("フラグ") + std::to_string(f), eol);
      // Offsets are p*100+f, so the largest is 1515.
      AppendLine(out, "$" + std::to_string(p * 100 + f), eol);
    }
    AppendLine(out, "#doc", eol);
    while (out.size() + 16 < pageEnd) AppendDocLine(out, rng, eol);
    AppendLine(out, "#eodoc", eol);
  }
  AppendLine(out, "#end", eol);
  return out;
}

std::string MakeBigPageProject(int lines, int pages) {
  std::mt19937 rng(777);
  const std::string_view eol = "\r\n";
  std::string out;
  AppendLine(out, "#title", eol);
  AppendLine(out, ToCp932("長い説明のあるプロジェクト"), eol);
  for (int p = 0; p < pages; ++p) {
    AppendLine(out, "#tab", eol);
    AppendLine(out, ToCp932("ページ") + std::to_string(p), eol);
    for (int f = 0; f < 16; ++f) {
      AppendLine(out, ToCp932("フラグ") + std::to_string(f), eol);
      // Offsets are p*16+f, consecutive across all pages.
      AppendLine(out, std::to_string(p * 16 + f), eol);
    }
    AppendLine(out, "#doc", eol);
    // Only page 0 gets `lines` lines; every other page gets three.
    const int n = p == 0 ? lines : 3;
    for (int i = 0; i < n; ++i) AppendDocLine(out, rng, eol);
    AppendLine(out, "#eodoc", eol);
  }
  AppendLine(out, "#end", eol);
  return out;
}

std::vector<int64_t> FlagOffsets(int64_t span) {
  std::vector<int64_t> offsets;
  const int64_t step = span / 256;
  // Offset i lies in its own step-wide slice, so the offsets ascend and are distinct when span is
  // at least 256. For span 1 MiB, step is 4096: i=1 gives 4096 + 7919 % 4096 = 7919, and i=2 gives
  // 8192 + 15838 % 4096 = 11742. For step 0 or 1, the modulus falls back to 1 and each offset is
  // i*step.
  for (int64_t i = 0; i < 256; ++i) offsets.push_back(i * step + (i * 7919) % (step > 1 ? step : 1));
  return offsets;
}

std::string MakeFlagProject(int64_t span) {
  std::string out;
  const std::string_view eol = "\n";
  AppendLine(out, "#title", eol);
  AppendLine(out, "256 flags", eol);
  const std::vector<int64_t> offsets = FlagOffsets(span);
  for (int p = 0; p < 16; ++p) {
    AppendLine(out, "#tab", eol);
    AppendLine(out, "page " + std::to_string(p), eol);
    for (int f = 0; f < 16; ++f) {
      AppendLine(out, "flag " + std::to_string(f), eol);
      // p*16+f walks the offsets in FlagOffsets order.
      AppendLine(out, std::to_string(offsets[static_cast<size_t>(p * 16 + f)]), eol);
    }
  }
  AppendLine(out, "#end", eol);
  return out;
}

void MakeFilledFile(const std::string& path, int64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create " + path);
  std::string block(1 << 20, '\0');
  // Each 1 MiB block holds the same repeating byte pattern.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  int64_t left = bytes;
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
    const ssize_t w = ::write(fd, block.data(), n);
    if (w <= 0) {
      // A write cut short by a signal is retried. Any other failure, or a zero-byte write, ends
      // the program.
      if (w < 0 && errno == EINTR) continue;
      Fail("cannot write " + path);
    }
    left -= w;
  }
  // On the disk before any timing: a page still being written back would
  // make the first write into it wait.
  if (::fsync(fd) != 0) Fail("cannot write " + path);
  // Then out of the page cache, so that the warm-up run brings in what qmt
  // reads, as for a save file that was not written a moment ago. Left in the
  // cache as one big sequential write put it there, the file sits in large
  // folios, and the kernel's cost of dirtying a few bytes grows with the
  // folio's size (qmt apply of 256 flags into a 1 GiB file: 11.8 ms after
  // 1 MiB writes, 7.5 ms after 4 KiB writes).
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  // close can report a write error that was deferred until then, so its result is checked too.
  if (::close(fd) != 0) Fail("cannot write " + path);
}

double Now() {
  using namespace std::chrono;
  // The steady clock does not move when the wall clock is set, so differences of two calls stay
  // valid.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double TimeProcess(const std::vector<std::string>& argv, int expectStatus, const std::string& output,
                   double* cpuSeconds) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes to `output`, created or emptied first.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The start is taken before the spawn, so the measured time includes starting the process.
  const double start = Now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) Fail("cannot start " + argv[0] + ": " + std::strerror(rc));
  int status = 0;
  struct rusage usage {};
  // wait4 retries after a signal and fills `usage` with this child's times only.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail("wait4");
  }
  const double seconds = Now() - start;
  if (cpuSeconds) {
    const auto toSeconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    *cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  }
  // A child killed by a signal is reported as status -1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expectStatus) {
    Fail(argv[0] + " ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  }
  return seconds;
}

int RunInterleaved(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  // The flag goes in right after the program name, and the other arguments keep their order.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  args.push_back(nullptr);
  // args holds argc+1 entries plus the terminating null; count leaves out the null.
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

int64_t ProcStatusBytes(const char* field, const std::string& process) {
  std::ifstream in("/proc/" + process + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    // This is a starts-with test. stoll skips the spaces and stops at " kB", so "VmHWM:   12345
    // kB" gives 12345 * 1024.
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
  }
  return -1;
}

}  // namespace bench
