#pragma once
// Which bytes `qmt apply` writes, worked out from its arguments and the
// loaded project before the target is touched.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/project_view.h"

// One "REF=VALUE", of a --set or of a line of a values file, its value
// read.
struct SetRequest {
  std::string argument;  // "REF=VALUE" as given
  std::string ref;
  int value = 0;
  // Where it came from, for messages: empty for a --set, else "FILE:LINE"
  // of a values file.
  std::string source;
  // The flag `ref` names, once resolved: a values file's lines are resolved
  // as they are read, a --set's reference by PlanWrites.
  std::optional<FlagRef> flag;
};

// Takes `request.argument` apart at its last '=' (names may hold '=',
// values never do) into the reference and the value, and reads the value:
// the one reading of a --set and of a values file's line. False with a
// one-line `error` that begins with the argument in quotes, for no '=', no
// reference or a bad value.
bool ParseSetArgument(SetRequest& request, std::string& error);

// Checks the syntax of every "REF=VALUE"; the first bad one gives a false
// result and a one-line `error` that names it.
bool ParseSetArguments(const std::vector<std::string>& arguments, std::vector<SetRequest>& sets,
                       std::string& error);

// The value each flag is given by --set arguments and values-file lines:
// the first request that names it. A flag named again with the same value
// takes it once; one given two values is refused here, the one place that
// checks it.
class GivenValues {
public:
  // Gives the flag `ref` the value of `request`. False with a one-line
  // `error` when the flag has another value already: "A and B give flag P:F
  // two values", or, for two lines of one values file, "flag P:F is given
  // V here and W at FILE:LINE", said at the second line.
  bool Give(const FlagRef& ref, SetRequest request, std::string& error);
  // The request of each flag, in declaration order.
  const std::map<FlagRef, SetRequest>& ByFlag() const { return byFlag_; }
  // The flags in the order they were first named.
  const std::vector<FlagRef>& Order() const { return order_; }

private:
  std::map<FlagRef, SetRequest> byFlag_;
  std::vector<FlagRef> order_;
};

enum class WriteScope {
  NamedFlags,  // exactly the flags named by --set
  OnePage,     // --page: every flag of that page
  AllPages,    // --all: every flag of every page
};

struct PlannedWrite {
  FlagRef ref;
  int32_t offset = 0;
  int value = 0;
};

struct WritePlan {
  WriteScope scope = WriteScope::NamedFlags;
  int page = -1;  // for OnePage
  // In declaration order, page by page and flag by flag, as the window
  // writes them; flags without a --set carry 0.
  std::vector<PlannedWrite> writes;
};

// Resolves the references not resolved yet and the page, and lists the
// writes. False with a
// one-line `error` for an unknown or ambiguous flag or page, one flag given
// two different values, a --set outside --page, or nothing to write at all.
bool PlanWrites(const ProjectView& project, const std::vector<SetRequest>& sets,
                const std::optional<std::string>& page, bool all, WritePlan& plan,
                std::string& error);
