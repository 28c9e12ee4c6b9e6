/*
 * One process-wide Plan holds every setting the test controls give and every count made since the
 * last reset. The file layer asks Injected at each call. Injected counts the call, then runs the
 * one-shot Before action, then checks the crash point, then the fail rules in the order they were
 * given. While Recording, Writing, Written and Flushed keep each file's unflushed writes keyed by
 * its identity. Count and Off both replace the whole plan; only Count leaves it on.
 */
#include "os/faults.h"

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

namespace os::faults {
namespace {

// Matches the `nth` call of `call`, counted from 1; with `later`, every call of that kind after it
// too.
struct Rule {
  Call call;
  int nth;
  int error;
  bool later;
};

// A default Plan is off, counts nothing and has no rules, no action and no crash point; `calls` is
// indexed by the Call's value.
struct Plan {
  bool on = false;
  std::array<int, CallKinds> calls{};
  std::vector<Rule> rules;
  Call before = Call::Open;
  int beforeNth = 0;
  std::function<void()> action;
  bool disks = false;
  Call crash = Call::Open;
  // A crashNth of 0 means no crash point is set.
  int crashNth = 0;
  bool crashed = false;
  // Keyed by a FileId's (volume, index), so two names of one file share one record.
  std::map<std::pair<uint64_t, uint64_t>, Unflushed> unflushed;
};

Plan plan;

}  // namespace

const char* Name(Call call) {
  constexpr const char* Names[CallKinds] = {"open",   "status", "read",        "write",      "flush",
                                            "close",  "rename", "link",        "folder read", "attributes",
                                            "remove", "lock",   "unnamed file"};
  // The names follow the enum's order, 13 of them, one for each of CallKinds.
  return Names[static_cast<int>(call)];
}

void Count() {
  // Replaces the whole plan, dropping earlier rules, the Before action, the crash point and the
  // records.
  plan = Plan{};
  plan.on = true;
}

int Calls(Call call) { return plan.calls[static_cast<size_t>(call)]; }

void Fail(Call call, int nth, int error, bool later) {
  // Turns counting on without resetting the counts, so `nth` counts from the last Count or Off.
  plan.on = true;
  plan.rules.push_back({call, nth, error, later});
}

void Before(Call call, int nth, std::function<void()> action) {
  plan.on = true;
  plan.before = call;
  plan.beforeNth = nth;
  // Only one action is kept: a second Before replaces the first.
  plan.action = std::move(action);
}

void FilesAsDisks() {
  plan.on = true;
  plan.disks = true;
}

void CrashAt(Call call, int nth) {
  plan.on = true;
  plan.crash = call;
  plan.crashNth = nth;
}

bool Crashed() { return plan.crashed; }

std::map<std::pair<uint64_t, uint64_t>, Unflushed> UnflushedWrites() { return plan.unflushed; }

void Off() { plan = Plan{}; }

bool TakenForDisk() { return plan.disks; }

int Injected(Call call) {
  if (!plan.on) return 0;
  // After the crash nothing reaches the system; nothing is counted either.
  if (plan.crashed) return ECANCELED;
  // The first call of a kind gives n = 1.
  const int n = ++plan.calls[static_cast<size_t>(call)];
  if (plan.action && call == plan.before && n == plan.beforeNth) {
    // The action is taken out before it runs, so it runs once, even if it makes a call of the same
    // kind itself.
    const std::function<void()> action = std::exchange(plan.action, nullptr);
    action();
  }
  if (plan.crashNth > 0 && call == plan.crash && n == plan.crashNth) {
    plan.crashed = true;
    // For example, with CrashAt(Write, 3) the third write sets crashed and throws. Every later
    // call then returns ECANCELED uncounted.
    if (call != Call::Close) throw Crash{};
    return ECANCELED;
  }
  for (const Rule& rule : plan.rules) {
    // The loop returns at the first match, so the rule given first decides. For example, with
    // Fail(Read, 2, EIO, true), reads 2, 3 and on all get EIO.
    if (rule.call == call && (n == rule.nth || (rule.later && n > rule.nth))) return rule.error;
  }
  return 0;
}

// Only between CrashAt and the crash itself.
bool Recording() { return plan.on && plan.crashNth > 0 && !plan.crashed; }

void Writing(const FileId& id, const std::function<std::string()>& content) {
  const auto key = std::make_pair(id.volume, id.index);
  // `content` is asked only for a file's first write since its last flush; later writes add to
  // that snapshot.
  if (!plan.unflushed.contains(key)) plan.unflushed.emplace(key, Unflushed{content(), {}});
}

void Written(const FileId& id, UnflushedWrite write) {
  const auto it = plan.unflushed.find(std::make_pair(id.volume, id.index));
  // Writes after the crash are not recorded.
  if (it != plan.unflushed.end() && !plan.crashed) it->second.writes.push_back(std::move(write));
}

// Erasing the record makes the next Writing take a new snapshot.
void Flushed(const FileId& id) { plan.unflushed.erase(std::make_pair(id.volume, id.index)); }

}  // namespace os::faults
