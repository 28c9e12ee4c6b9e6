#include "os/faults.h"

#include <array>
#include <utility>

namespace os::faults {
namespace {

struct Plan {
  bool on = false;
  std::array<int, CallKinds> calls{};
  Call failing = Call::Open;
  int nth = 0;  // 0: nothing fails
  int error = 0;
  bool later = false;
  Call before = Call::Open;
  int beforeNth = 0;
  std::function<void()> action;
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
  Count();
  plan.failing = call;
  plan.nth = nth;
  plan.error = error;
  plan.later = later;
}

void Before(Call call, int nth, std::function<void()> action) {
  plan.before = call;
  plan.beforeNth = nth;
  plan.action = std::move(action);
}

void Off() { plan = Plan{}; }

int Injected(Call call) {
  if (!plan.on) return 0;
  const int n = ++plan.calls[static_cast<size_t>(call)];
  if (plan.action && call == plan.before && n == plan.beforeNth) {
    const std::function<void()> action = std::move(plan.action);
    plan.action = nullptr;
    action();
  }
  if (plan.nth == 0 || call != plan.failing) return 0;
  return n == plan.nth || (plan.later && n > plan.nth) ? plan.error : 0;
}

}  // namespace os::faults
