#pragma once
// Flag and page references on the command line, resolved against a loaded
// project. A name matches when the project's name decodes to exactly the
// UTF-8 bytes given.
#include <string>
#include <string_view>

#include "cli/project_view.h"

// REF is "P:F", the 0-based page and flag numbers, or "PAGE/FLAG", a page
// name and a flag name; every '/' is tried as the place between the two, so
// names may hold '/'. Exactly one flag must match; otherwise `error` gets a
// one-line message that says why and suggests the numbers.
bool ResolveFlagRef(const ProjectView& project, std::string_view ref, FlagRef& found,
                    std::string& error);

// PAGE is "@N" (the 0-based page number N, never a name), a page number
// (digits only) or a page name. Digits that are one page's number and
// another page's name are ambiguous, as is a name of several pages: `error`
// then says how to give each as "@N".
bool ResolvePage(const ProjectView& project, std::string_view text, int& page,
                 std::string& error);

// "PAGE/FLAG" as a message shows this flag (names cut short, in quotes).
std::string FlagDisplayName(const ProjectView& project, const FlagRef& ref);
