/*
 * Turns page and flag references from the command line into 0-based indexes of a ProjectView, or
 * into a one-line error that lists the pages or flags that do exist. Names match by decoding the
 * project's code page 932 bytes and comparing the result with the argument's bytes. Names and
 * arguments in messages go through ShownName and ShownArgument.
 */
#include "cli/refs.h"

#include <algorithm>
#include <vector>

#include "cli/shown_text.h"
#include "text/cp932.h"

namespace {

// Digits only, no sign; false for anything else or a number past 9 digits.
bool ParseIndex(std::string_view text, int& value) {
  // More than 9 digits is refused so that v cannot leave the range of int: 999999999 is the
  // largest value it can reach.
  if (text.empty() || text.size() > 9) {
    return false;
  }
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string PageText(const ProjectView& project, int page) {
  return std::to_string(page) + " " + Quoted(ShownName(project.pages[static_cast<size_t>(page)].name));
}

std::string PageList(const ProjectView& project) {
  if (project.pages.empty()) {
    return "the project has no pages";
  }
  std::string s = "pages:";
  for (size_t p = 0; p < project.pages.size(); ++p) {
    s += (p == 0 ? " " : ", ") + PageText(project, static_cast<int>(p));
  }
  return s;
}

std::string FlagList(const ProjectView& project, int page) {
  const PageView& pv = project.pages[static_cast<size_t>(page)];
  if (pv.flags.empty()) {
    return "page " + PageText(project, page) + " has no flags";
  }
  std::string s = "flags of page " + PageText(project, page) + ":";
  for (size_t f = 0; f < pv.flags.size(); ++f) {
    s += (f == 0 ? " " : ", ");
    s += std::to_string(page) + ":" + std::to_string(f) + " " + Quoted(ShownName(pv.flags[f].name));
  }
  return s;
}

std::string RefText(const FlagRef& r) {
  return std::to_string(r.page) + ":" + std::to_string(r.flag);
}

// False only when either side of the colon is not plain digits, so the caller may still read the
// text as names. True with `error` set when a number is out of range, and true with `error` empty
// on success.
bool ResolveNumbers(const ProjectView& project, std::string_view ref, size_t colon,
                    FlagRef& found, std::string& error) {
  int page = 0;
  int flag = 0;
  if (!ParseIndex(ref.substr(0, colon), page) || !ParseIndex(ref.substr(colon + 1), flag)) {
    return false;
  }
  const int pages = static_cast<int>(project.pages.size());
  // ParseIndex takes no sign, so only the upper bound is checked. For example, "5:0" in a project
  // of 3 pages lists the pages, and "2:7" where page 2 has 4 flags lists that page's flags.
  if (page >= pages) {
    error = "no flag " + std::string(ref) + ": " + PageList(project);
    return true;
  }
  const int flags = static_cast<int>(project.pages[static_cast<size_t>(page)].flags.size());
  if (flag >= flags) {
    error = "no flag " + std::string(ref) + ": " + FlagList(project, page);
    return true;
  }
  found = {page, flag};
  error.clear();
  return true;
}

// The decoded name of `bytes` when it could be the start of `ref` (a name
// longer than twice the reference cannot be); nothing otherwise.
bool DecodedPrefix(std::string_view bytes, std::string_view ref, std::string& decoded) {
  // Each two bytes of a name decode to at least one byte (see DecodesTo), so a name of more than
  // twice the reference's length cannot decode to a prefix of it, and it is not decoded at all.
  if (bytes.size() > ref.size() * 2) return false;
  decoded = Cp932ToUtf8(bytes);
  return ref.starts_with(decoded);
}

std::string AtList(const std::vector<int>& pages) {
  std::string s;
  for (size_t i = 0; i < pages.size(); ++i) {
    s += (i == 0 ? "@" : ", @") + std::to_string(pages[i]);
  }
  return s;
}

}  // namespace

bool ResolveFlagRef(const ProjectView& project, std::string_view ref, FlagRef& found,
                    std::string& error) {
  const size_t colon = ref.find(':');
  // A colon alone does not make the reference numeric: with a '/' in it, the text is taken as
  // names, so a name holding ':' can still be reached.
  if (colon != std::string_view::npos && ref.find('/') == std::string_view::npos) {
    if (ResolveNumbers(project, ref, colon, found, error)) {
      return error.empty();
    }
  }
  if (ref.find('/') == std::string_view::npos) {
    error = "bad flag reference " + Quoted(ShownArgument(ref)) +
            ": expected P:F (page and flag numbers) or PAGE/FLAG (names)";
    return false;
  }

  // Each page whose name, with a '/', begins the reference names the rest
  // as one of its flags.
  std::vector<FlagRef> matches;
  std::vector<int> namedPages;
  std::string pageName;
  for (size_t p = 0; p < project.pages.size(); ++p) {
    const PageView& pv = project.pages[p];
    // A page counts when its decoded name is followed in the reference by '/', and the rest after
    // that slash is the flag name. For "A/B/C", a page "A" looks for flag "B/C" and a page "A/B"
    // looks for flag "C".
    if (!DecodedPrefix(pv.name, ref, pageName) || ref.size() == pageName.size() ||
        ref[pageName.size()] != '/') {
      continue;
    }
    namedPages.push_back(static_cast<int>(p));
    const std::string_view flagName = ref.substr(pageName.size() + 1);
    for (size_t f = 0; f < pv.flags.size(); ++f) {
      if (DecodesTo(pv.flags[f].name, flagName)) {
        matches.push_back({static_cast<int>(p), static_cast<int>(f)});
      }
    }
  }

  if (matches.size() == 1) {
    found = matches[0];
    error.clear();
    return true;
  }
  const std::string shown = Quoted(ShownArgument(ref));
  // Several pages, or several flags of one page, can match the same text, and only the numbers
  // then tell them apart.
  if (matches.size() > 1) {
    error = shown + " matches more than one flag:";
    for (size_t i = 0; i < matches.size(); ++i) {
      error += (i == 0 ? " " : ", ") + RefText(matches[i]);
    }
    error += "; use P:F";
    return false;
  }
  error = "no flag matches " + shown;
  if (namedPages.empty()) {
    error += "; no page has that name; " + PageList(project);
  } else {
    for (int p : namedPages) {
      error += "; " + FlagList(project, p);
    }
  }
  return false;
}

bool ResolvePage(const ProjectView& project, std::string_view text, int& page,
                 std::string& error) {
  const int pages = static_cast<int>(project.pages.size());
  int number = -1;
  // With '@', names are never looked at. Without it, digits are both a possible number and a
  // possible name.
  const bool forced = text.starts_with('@') && ParseIndex(text.substr(1), number);
  const bool digits = forced || ParseIndex(text, number);
  // A number past the last page counts as no number, so the digits can still resolve as a name. A
  // forced "@5" in a project of 2 pages ends at "no page".
  if (digits && number >= pages) {
    number = -1;
  }
  std::vector<int> named;
  for (int p = 0; p < pages && !forced; ++p) {
    if (DecodesTo(project.pages[static_cast<size_t>(p)].name, text)) named.push_back(p);
  }

  const std::string shown = Quoted(ShownArgument(text));
  if (named.size() > 1) {
    error = shown + " is the name of more than one page: " + AtList(named) + "; give one as @N";
    return false;
  }
  // Example with pages 0 "x" and 1 "0": the text "0" is page 0's number and page 1's name, so it
  // is refused with "give @0 or @1". When the number and the name point to the same page, that
  // page is taken.
  if (number >= 0 && !named.empty() && named[0] != number) {
    error = shown + " is the number of page " + PageText(project, number) +
            " and the name of page " + std::to_string(named[0]) + "; give " + AtList({number}) +
            " or " + AtList(named);
    return false;
  }
  if (number >= 0 || named.size() == 1) {
    page = number >= 0 ? number : named[0];
    return true;
  }
  error = (digits ? "no page " : "no page named ") + shown + "; " + PageList(project);
  return false;
}

std::string FlagDisplayName(const ProjectView& project, const FlagRef& ref) {
  const PageView& pv = project.pages[static_cast<size_t>(ref.page)];
  return Quoted(ShownName(pv.name) + "/" + ShownName(pv.flags[static_cast<size_t>(ref.flag)].name));
}
