#include "cli/apply_plan.h"

#include <map>
#include <string_view>

#include "cli/refs.h"
#include "cli/shown_text.h"
#include "cli/values.h"

namespace {

std::string Quoted(const std::string& argument) { return "\"" + ShownArgument(argument) + "\""; }

// A request as messages name it: --set "REF=VALUE", or FILE:LINE:
// "REF=VALUE" for a line of a values file.
std::string SetText(const SetRequest& request) {
  return (request.source.empty() ? "--set" : request.source + ":") + " " + Quoted(request.argument);
}

}  // namespace

bool ParseSetArgument(SetRequest& request, std::string& error) {
  const std::string_view argument = request.argument;
  const size_t eq = argument.rfind('=');
  if (eq == std::string_view::npos || eq == 0) {
    error = Quoted(request.argument) + ": expected REF=VALUE";
    return false;
  }
  const std::string_view valueText = argument.substr(eq + 1);
  if (!ParseByteValue(valueText, request.value)) {
    error = Quoted(request.argument) + ": " + BadByteValueMessage(valueText);
    return false;
  }
  request.ref = argument.substr(0, eq);
  return true;
}

bool ParseSetArguments(const std::vector<std::string>& arguments, std::vector<SetRequest>& sets,
                       std::string& error) {
  sets.clear();
  for (const std::string& argument : arguments) {
    SetRequest request;
    request.argument = argument;
    if (!ParseSetArgument(request, error)) {
      error = "--set " + error;
      return false;
    }
    sets.push_back(std::move(request));
  }
  return true;
}

bool PlanWrites(const ProjectView& project, const std::vector<SetRequest>& sets,
                const std::optional<std::string>& page, bool all, WritePlan& plan,
                std::string& error) {
  plan = WritePlan{};
  std::map<FlagRef, size_t> setOf;  // the first --set of each flag
  std::vector<FlagRef> refs;        // one per --set, in the order given
  for (const SetRequest& request : sets) {
    FlagRef ref;
    if (!ResolveFlagRef(project, request.ref, ref, error)) {
      error = SetText(request) + ": " + error;
      return false;
    }
    const auto [it, first] = setOf.emplace(ref, refs.size());
    const SetRequest& earlier = sets[it->second];
    if (!first && earlier.value != request.value) {
      error = SetText(earlier) + " and " + SetText(request) + " give flag " +
              std::to_string(ref.page) + ":" + std::to_string(ref.flag) + " two values";
      return false;
    }
    refs.push_back(ref);
  }

  if (all) {
    plan.scope = WriteScope::AllPages;
  } else if (page) {
    plan.scope = WriteScope::OnePage;
    if (!ResolvePage(project, *page, plan.page, error)) {
      error = "--page: " + error;
      return false;
    }
    for (size_t i = 0; i < sets.size(); ++i) {
      if (refs[i].page != plan.page) {
        error = SetText(sets[i]) + " names a flag of page " +
                std::to_string(refs[i].page) + ", outside --page " + std::to_string(plan.page) +
                "; it would not be written";
        return false;
      }
    }
  } else if (setOf.empty()) {
    error = "nothing to write: give --set REF=VALUE, --page PAGE or --all";
    return false;
  }

  const auto add = [&](int p, int f) {
    const FlagRef ref{p, f};
    const auto it = setOf.find(ref);
    const int value = it == setOf.end() ? 0 : sets[it->second].value;
    const int32_t offset = project.pages[static_cast<size_t>(p)].flags[static_cast<size_t>(f)].offset;
    plan.writes.push_back({ref, offset, value});
  };
  if (plan.scope == WriteScope::NamedFlags) {
    for (const auto& [ref, set] : setOf) {  // FlagRef order is declaration order
      add(ref.page, ref.flag);
    }
  } else {
    for (int p = 0; p < static_cast<int>(project.pages.size()); ++p) {
      if (plan.scope == WriteScope::OnePage && p != plan.page) {
        continue;
      }
      for (int f = 0; f < static_cast<int>(project.pages[static_cast<size_t>(p)].flags.size()); ++f) {
        add(p, f);
      }
    }
  }
  error.clear();
  return true;
}
