#include "os/faults.h"

#include <array>
#include <utility>
#include <vector>

namespace os::faults {
namespace {

struct Rule {
  Call call;
  int nth;
  int error;
  bool later;
};

struct Plan {
  bool on = false;
  std::array<int, CallKinds> calls{};
  std::vector<Rule> rules;
  Call before = Call::Open;
  int beforeNth = 0;
  std::function<void()> action;
  bool disks = false;
};

Plan plan;

}  // namespace

const char* Name(Call call) {
  constexpr const char* Names[CallKinds] = {"open",  "status", "read", "write",       "flush",
                                            "close", "rename", "link", "folder read", "attributes"};
  return Names[static_cast<int>(call)];
}

void Count() {
  plan = Plan{};
  plan.on = true;
}

int Calls(Call call) { return plan.calls[static_cast<size_t>(call)]; }

void Fail(Call call, int nth, int error, bool later) {
  plan.on = true;
  plan.rules.push_back({call, nth, error, later});
}

void Before(Call call, int nth, std::function<void()> action) {
  plan.on = true;
  plan.before = call;
  plan.beforeNth = nth;
  plan.action = std::move(action);
}

void FilesAsDisks() {
  plan.on = true;
  plan.disks = true;
}

void Off() { plan = Plan{}; }

bool TakenForDisk() { return plan.disks; }

int Injected(Call call) {
  if (!plan.on) return 0;
  const int n = ++plan.calls[static_cast<size_t>(call)];
  if (plan.action && call == plan.before && n == plan.beforeNth) {
    const std::function<void()> action = std::exchange(plan.action, nullptr);
    action();
  }
  for (const Rule& rule : plan.rules) {
    if (rule.call == call && (n == rule.nth || (rule.later && n > rule.nth))) return rule.error;
  }
  return 0;
}

}  // namespace os::faults
