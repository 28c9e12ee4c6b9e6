/*
 * Turns "REF=VALUE" texts into SetRequests, gathers them in GivenValues so that no flag gets two
 * values, and lists the resulting writes in a WritePlan. ParseSetArguments only checks syntax;
 * PlanWrites then resolves each reference not resolved yet, hands every request to one
 * GivenValues, picks the scope from --all, --page or neither, and appends one PlannedWrite per
 * flag in scope with its offset from the project. Flags in a page or all-pages scope that no
 * request names are written as 0.
 */
#include "cli/apply_plan.h"

#include <string_view>

#include "cli/refs.h"
#include "cli/shown_text.h"
#include "cli/values.h"

namespace {

std::string Quoted(const std::string& argument) { return "\"" + ShownArgument(argument) + "\""; }

// A request as messages name it: --set "REF=VALUE", or FILE:LINE:
// "REF=VALUE" for a line of a values file.
std::string SetText(const SetRequest& request) {
  // An empty source marks a --set, so the text starts with "--set"; a values-file line starts with
  // its "FILE:LINE:" source instead, and both are followed by the argument in quotes.
  return (request.source.empty() ? "--set" : request.source + ":") + " " + Quoted(request.argument);
}

}  // namespace

bool ParseSetArgument(SetRequest& request, std::string& error) {
  const std::string_view argument = request.argument;
  // The last '=' splits, so "a=b=5" gives the reference "a=b" and the value text "5"; eq == 0
  // refuses "=5", which has no reference.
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
  // The reference is stored only once the value has been read, so a failed call leaves
  // `request.ref` as it was.
  request.ref = argument.substr(0, eq);
  return true;
}

bool ParseSetArguments(const std::vector<std::string>& arguments, std::vector<SetRequest>& sets,
                       std::string& error) {
  // On failure `sets` keeps the requests parsed before the bad argument.
  sets.clear();
  for (const std::string& argument : arguments) {
    SetRequest request;
    request.argument = argument;
    if (!ParseSetArgument(request, error)) {
      // ParseSetArgument's message starts with the quoted argument, so this reads as --set "ARG":
      // reason.
      error = "--set " + error;
      return false;
    }
    sets.push_back(std::move(request));
  }
  return true;
}

bool GivenValues::Give(const FlagRef& ref, SetRequest request, std::string& error) {
  // `request` must stay intact on a repeat, because its value and source are read below for the
  // comparison and the message.
  const auto [it, first] = byFlag_.try_emplace(ref, std::move(request));  // not moved from when not first
  if (first) {
    order_.push_back(ref);
    return true;
  }
  const SetRequest& earlier = it->second;
  // A repeat with the same value is accepted, and the first request stays stored, so later
  // messages cite where the flag was first named.
  if (earlier.value == request.value) return true;
  const std::string flag = std::to_string(ref.page) + ":" + std::to_string(ref.flag);
  // Both sources set means both requests came from values-file lines; e.g. 3 stored from v.txt:2
  // and now 5 gives "flag 0:1 is given 5 here and 3 at v.txt:2".
  if (!earlier.source.empty() && !request.source.empty()) {
    error = "flag " + flag + " is given " + std::to_string(request.value) + " here and " +
            std::to_string(earlier.value) + " at " + earlier.source;
  } else {
    error = SetText(earlier) + " and " + SetText(request) + " give flag " + flag + " two values";
  }
  return false;
}

bool PlanWrites(const ProjectView& project, const std::vector<SetRequest>& sets,
                const std::optional<std::string>& page, bool all, WritePlan& plan,
                std::string& error) {
  plan = WritePlan{};
  GivenValues given;
  for (const SetRequest& request : sets) {
    FlagRef ref;
    // Values-file lines arrive already resolved; only a --set still needs ResolveFlagRef.
    if (request.flag) {
      ref = *request.flag;
    } else if (!ResolveFlagRef(project, request.ref, ref, error)) {
      error = SetText(request) + ": " + error;
      return false;
    }
    // Every request goes through Give before the scope is chosen, so two values for one flag are
    // refused under --page and --all as well.
    if (!given.Give(ref, request, error)) return false;
  }

  if (all) {
    plan.scope = WriteScope::AllPages;
  } else if (page) {
    plan.scope = WriteScope::OnePage;
    if (!ResolvePage(project, *page, plan.page, error)) {
      error = "--page: " + error;
      return false;
    }
    // Going through Order reports the first request, in the order given, whose flag lies outside
    // the page.
    for (const FlagRef& ref : given.Order()) {
      if (ref.page != plan.page) {
        error = SetText(given.ByFlag().at(ref)) + " names a flag of page " + std::to_string(ref.page) +
                ", outside --page " + std::to_string(plan.page) + "; it would not be written";
        return false;
      }
    }
  } else if (given.Order().empty()) {
    error = "nothing to write: give --set REF=VALUE, --page PAGE or --all";
    return false;
  }

  const auto add = [&](int p, int f) {
    const FlagRef ref{p, f};
    const auto it = given.ByFlag().find(ref);
    // A flag in scope that no request names gets 0.
    const int value = it == given.ByFlag().end() ? 0 : it->second.value;
    const int32_t offset = project.pages[static_cast<size_t>(p)].flags[static_cast<size_t>(f)].offset;
    plan.writes.push_back({ref, offset, value});
  };
  if (plan.scope == WriteScope::NamedFlags) {
    for (const auto& [ref, request] : given.ByFlag()) {  // FlagRef order is declaration order
      add(ref.page, ref.flag);
    }
  } else {
    // For OnePage every page is still visited, and all but plan.page are skipped.
    for (int p = 0; p < static_cast<int>(project.pages.size()); ++p) {
      if (plan.scope == WriteScope::OnePage && p != plan.page) {
        continue;
      }
      for (int f = 0; f < static_cast<int>(project.pages[static_cast<size_t>(p)].flags.size()); ++f) {
        add(p, f);
      }
    }
  }
  // Cleared so that a successful call hands back no message.
  error.clear();
  return true;
}
