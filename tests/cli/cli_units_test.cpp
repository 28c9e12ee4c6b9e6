// qmt's pure parts, the same wherever it runs: values, JSON, the texts it
// shows, references and the write plan. Built for Linux and for Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/apply_plan.h"
#include "cli/json.h"
#include "cli/refs.h"
#include "cli/shown_text.h"
#include "cli/values.h"
#include "scratch_folder.h"
#include "text/cp932.h"

namespace {

// ---------------------------------------------------------------- values

struct ValueCase {
  std::string text;
  std::optional<int> value;  // nothing: refused
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ByteValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ByteValueTest, ReadsOrRefuses) {
  const ValueCase& c = GetParam();
  int value = -1;
  const bool ok = ParseByteValue(c.text, value);
  ASSERT_EQ(ok, c.value.has_value()) << "\"" << c.text << "\"";
  if (ok) {
    EXPECT_EQ(value, *c.value) << "\"" << c.text << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ByteValueTest,
    testing::Values(ValueCase{"0", 0}, ValueCase{"255", 255}, ValueCase{"007", 7},
                    ValueCase{"0xff", 255}, ValueCase{"0XFF", 255}, ValueCase{"0x0000ff", 255},
                    ValueCase{"$1a", 26}, ValueCase{"$A0", 160}, ValueCase{"0x0", 0},
                    // no wrap to 8 bits, no sign, nothing around the number
                    ValueCase{"256", {}}, ValueCase{"0x100", {}}, ValueCase{"$1ff", {}},
                    ValueCase{"99999999999999999999", {}}, ValueCase{"-1", {}},
                    ValueCase{"+1", {}}, ValueCase{"", {}}, ValueCase{"0x", {}},
                    ValueCase{"$", {}}, ValueCase{"ff", {}}, ValueCase{" 1", {}},
                    ValueCase{"1 ", {}}, ValueCase{"1e2", {}}, ValueCase{"0x-1", {}},
                    ValueCase{"x10", {}}, ValueCase{"12abc", {}}));

// ------------------------------------------------------------------ JSON

struct QuoteCase {
  std::string text;
  std::string json;
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class JsonQuoteTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuoteTest, EscapesAsJsonNeeds) {
  EXPECT_EQ(JsonQuote(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, JsonQuoteTest,
    testing::Values(
        QuoteCase{"", "\"\""}, QuoteCase{"plain text", "\"plain text\""},
        QuoteCase{"a\"b\\c", "\"a\\\"b\\\\c\""}, QuoteCase{"/", "\"/\""},
        QuoteCase{"tab\there", "\"tab\\u0009here\""}, QuoteCase{"\n\r", "\"\\u000a\\u000d\""},
        QuoteCase{"\x01\x1f", "\"\\u0001\\u001f\""},
        // DEL and the C1 controls too: none reaches a terminal raw
        QuoteCase{"\x7f", "\"\\u007f\""}, QuoteCase{"a\xC2\x80\xC2\x9B\xC2\xA0", "\"a\\u0080\\u009b\xC2\xA0\""},
        // UTF-8 passes through, the replacement character included
        QuoteCase{"ｱｲﾃﾑ 薬 \xF0\x9F\x98\x80", "\"ｱｲﾃﾑ 薬 \xF0\x9F\x98\x80\""},
        QuoteCase{"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
        // bytes that are no UTF-8 never reach the output
        QuoteCase{"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        QuoteCase{"\xE3\x81", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        QuoteCase{"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        QuoteCase{"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        QuoteCase{"\xF4\x90\x80\x80",
                  "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}));

// Everything written to a stream, as a string: a file of a scratch folder,
// opened in binary, so that Windows' C run-time writes the bytes as given.
class MemoryStream {
public:
  MemoryStream() : file_(std::fopen((folder_ / "stream").c_str(), "w+b")) {}
  ~MemoryStream() {
    if (file_) std::fclose(file_);
  }
  std::FILE* File() const { return file_; }
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
    return text;
  }

private:
  qmt_test::ScratchFolder folder_{"qmt-stream"};
  std::FILE* file_;
};

TEST(JsonWriterTest, SeparatesItemsAndNestsContainers) {
  MemoryStream out;
  JsonWriter w(out.File());
  w.BeginObject();
  w.Key("a").Number(-5);
  w.Key("b").BeginArray().EndArray();
  w.Key("c").BeginArray().Null().String("x").BeginObject().EndObject().EndArray();
  w.Key("d").BeginObject().Key("e").Number(2147483647).EndObject();
  w.Key("f").ProjectText("\xB1\xB2\x1b\x96\xF2");
  w.EndObject();
  EXPECT_EQ(out.Text(), R"({"a": -5, "b": [], "c": [null, "x", {}], "d": {"e": 2147483647}, "f": "ｱｲ\u001b薬"})");
}

// ---------------------------------------------------------- shown texts

TEST(ShownTextTest, ControlCharactersBecomeVisible) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain 薬 \tand tab", "plain 薬 \tand tab"},
      {"\x1b[31mred\x07", "\\x1B[31mred\\x07"},
      {std::string("a\0b\r\n", 5), "a\\x00b\\x0D\\x0A"},
      {"\x7f", "\\x7F"},
      // C1 controls in UTF-8; bytes that are no UTF-8 pass unchanged
      {"\xC2\x9B" "2J\xC2\xA0", "\\x9B2J\xC2\xA0"},
      {"slot\xe9\x83\x5c.sav", "slot\xe9\x83\x5c.sav"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(ShownPath(text), shown);
    MemoryStream out;
    PrintShown(out.File(), text);
    EXPECT_EQ(out.Text(), shown);
  }
}

// Plain runs are passed over several bytes at a time: a control character
// is found at every place of such a step, also one that a step boundary
// cuts in two, and the bytes near the ones looked for are left alone.
TEST(ShownTextTest, ControlCharactersAreFoundAtEveryPlace) {
  const std::pair<std::string, std::string> controls[] = {
      {"\x01", "\\x01"}, {"\x1f", "\\x1F"}, {"\x7f", "\\x7F"}, {"\xC2\x9B", "\\x9B"}, {"\xC2\x80", "\\x80"},
      {"\t", "\t"},       {" ", " "},           {"\x7e\x80", "\x7e\x80"}, {"\xC2\xA0", "\xC2\xA0"}, {"\xC3\x9B", "\xC3\x9B"},
  };
  for (const auto& [control, shown] : controls) {
    for (size_t before = 0; before < 18; ++before) {
      const std::string text = std::string(before, 'a') + control + std::string(20, '\xE3');
      const std::string expected = std::string(before, 'a') + shown + std::string(20, '\xE3');
      EXPECT_EQ(ShownPath(text), expected) << before << " bytes before " << shown;
      MemoryStream out;
      PrintShown(out.File(), text);
      EXPECT_EQ(out.Text(), expected) << before << " bytes before " << shown;
    }
  }
}

TEST(ShownTextTest, NamesInMessagesAreCutShort) {
  EXPECT_EQ(ShownName("\xB1\xB2\x1b"), "ｱｲ\\x1B");
  const std::string longName = std::string(200, 'x') + "\x1b";
  EXPECT_EQ(ShownName(longName), std::string(ShownNameBytes, 'x') + "…");
  // never half a double-byte character
  std::string kanji = "x";
  std::string shown = "x";
  for (int i = 0; i < 100; ++i) kanji += "\x96\xF2";
  for (int i = 0; i < 63; ++i) shown += "薬";
  EXPECT_EQ(ShownName(kanji), shown + "…");
  EXPECT_EQ(ShownArgument(std::string(127, 'a') + "薬"), std::string(127, 'a') + "…");
}

// Decoding piece by piece gives what decoding the whole text gives, also
// where pieces must be cut among double-byte characters and bad bytes.
TEST(ShownTextTest, DecodingInPiecesMatchesDecodingWhole) {
  std::mt19937 random(12);
  const std::string alphabets[] = {
      std::string("\x81\x82\x88\x9F\xE0\xFC", 6),                       // lead bytes only
      std::string("\x81\x40\x88\x9F\xA0\xB1\x7F\xFD\x80", 9),          // leads, trails, bad bytes
      std::string("a\x96\xF2\x83\x5C\x1b", 6),
  };
  for (const std::string& alphabet : alphabets) {
    std::string text;
    for (size_t i = 0; i < 3 * DecodePieceBytes + 17; ++i) text += alphabet[random() % alphabet.size()];
    std::string pieces;
    size_t count = 0;
    DecodeInPieces(text, [&](std::string_view piece) {
      pieces += piece;
      ++count;
    });
    EXPECT_EQ(pieces, Cp932ToUtf8(text));
    if (&alphabet != &alphabets[0]) {
      EXPECT_GT(count, 2u) << "the text was not cut";
    }
  }
  EXPECT_TRUE(DecodesTo("\xB1\xB2\xC3\xD1", "ｱｲﾃﾑ"));
  EXPECT_FALSE(DecodesTo("\xB1\xB2\xC3", "ｱｲﾃﾑ"));
  EXPECT_FALSE(DecodesTo(std::string(1000, 'a'), "a"));
}

// ------------------------------------------------------------ references

// Names chosen to trip up splitting: '/', ':' and '=' inside names, a page
// name given twice, a page named like another page's number, names in code
// page 932 (ｱｲﾃﾑ, 薬).
ProjectView RefProject() {
  ProjectView p;
  p.pages.push_back({"Items", {{"Potion", 2}, {"Key found", 5}, {"Potion", 6}}, nullptr});
  p.pages.push_back({"Dup", {{"x", 1}}, nullptr});
  p.pages.push_back({"Dup", {{"y", 3}}, nullptr});
  p.pages.push_back({"a/b", {{"c", 4}, {"m:n=o", 7}}, nullptr});
  p.pages.push_back({"a", {{"b/c", 8}}, nullptr});
  p.pages.push_back({"1", {}, nullptr});
  p.pages.push_back({"\xB1\xB2\xC3\xD1", {{"\x96\xF2", 9}}, nullptr});
  p.pages.push_back({"9", {}, nullptr});
  return p;
}

struct RefCase {
  std::string ref;
  std::optional<FlagRef> found;
  std::string error;  // a part of the message when refused
};

void PrintTo(const RefCase& c, std::ostream* os) { *os << '"' << c.ref << '"'; }

class FlagRefTest : public testing::TestWithParam<RefCase> {};

TEST_P(FlagRefTest, ResolvesToExactlyOneFlag) {
  const RefCase& c = GetParam();
  FlagRef found{-1, -1};
  std::string error;
  const bool ok = ResolveFlagRef(RefProject(), c.ref, found, error);
  ASSERT_EQ(ok, c.found.has_value()) << c.ref << ": " << error;
  if (ok) {
    EXPECT_EQ(found, *c.found) << c.ref;
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << c.ref << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refs, FlagRefTest,
    testing::Values(
        RefCase{"0:0", FlagRef{0, 0}, ""}, RefCase{"0:2", FlagRef{0, 2}, ""},
        RefCase{"00:01", FlagRef{0, 1}, ""}, RefCase{"6:0", FlagRef{6, 0}, ""},
        RefCase{"Items/Key found", FlagRef{0, 1}, ""}, RefCase{"Dup/y", FlagRef{2, 0}, ""},
        RefCase{"ｱｲﾃﾑ/薬", FlagRef{6, 0}, ""}, RefCase{"a/b/m:n=o", FlagRef{3, 1}, ""},
        // a number is a number, never a name
        RefCase{"5:0", {}, "page 5 \"1\" has no flags"},
        RefCase{"0:3", {}, "0:0 \"Potion\", 0:1 \"Key found\", 0:2 \"Potion\""},
        RefCase{"8:0", {}, "no flag 8:0"}, RefCase{"-1:0", {}, "bad flag reference"},
        RefCase{"0:x", {}, "bad flag reference"}, RefCase{"Potion", {}, "expected P:F"},
        RefCase{"0", {}, "bad flag reference"}, RefCase{":", {}, "bad flag reference"},
        // names: exact bytes, no trimming, no case folding
        RefCase{"Items/potion", {}, "no flag matches \"Items/potion\""},
        RefCase{"Items/Key found ", {}, "flags of page 0 \"Items\""},
        RefCase{"Nope/x", {}, "no page has that name; pages: 0 \"Items\", 1 \"Dup\""},
        // more than one match: within a page, or through two ways to split
        RefCase{"Items/Potion", {}, "matches more than one flag: 0:0, 0:2; use P:F"},
        RefCase{"a/b/c", {}, "\"a/b/c\" matches more than one flag: 3:0, 4:0; use P:F"}));

TEST(PageRefTest, NumbersAndNames) {
  const ProjectView p = RefProject();
  struct Case {
    std::string text;
    int page;  // -1: refused
    std::string error;
  };
  const Case cases[] = {
      {"0", 0, ""}, {"6", 6, ""}, {"Items", 0, ""}, {"a/b", 3, ""}, {"ｱｲﾃﾑ", 6, ""},
      // page 7 is named "9": no page has the number 9
      {"9", 7, ""}, {"7", 7, ""},
      // "1" is page 1's number and page 5's name: neither is guessed
      {"1", -1, "\"1\" is the number of page 1 \"Dup\" and the name of page 5; give @1 or @5"},
      {"@1", 1, ""}, {"@5", 5, ""}, {"@9", -1, "no page \"@9\"; pages: 0 \"Items\""},
      {"Dup", -1, "\"Dup\" is the name of more than one page: @1, @2; give one as @N"},
      {"10", -1, "no page \"10\""}, {"items", -1, "no page named \"items\""},
      {"", -1, "no page named \"\""},
  };
  for (const Case& c : cases) {
    int page = -1;
    std::string error;
    const bool ok = ResolvePage(p, c.text, page, error);
    EXPECT_EQ(ok, c.page >= 0) << c.text << ": " << error;
    if (ok) {
      EXPECT_EQ(page, c.page) << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

// Pages named like each other's numbers and like the forced form: each
// page and each flag can still be named, and a refusal's suggestions name
// the pages it found.
TEST(PageRefTest, EveryPageAndFlagStaysReachable) {
  ProjectView p;
  for (std::string_view name : {"1", "0", "@0", "@1", "0", "2"}) p.pages.push_back({name, {{"f", 1}, {"f", 2}}, nullptr});
  for (int page = 0; page < static_cast<int>(p.pages.size()); ++page) {
    int found = -1;
    std::string error;
    EXPECT_TRUE(ResolvePage(p, "@" + std::to_string(page), found, error)) << error;
    EXPECT_EQ(found, page);
    for (int flag = 0; flag < 2; ++flag) {
      FlagRef ref{-1, -1};
      EXPECT_TRUE(ResolveFlagRef(p, std::to_string(page) + ":" + std::to_string(flag), ref, error)) << error;
      EXPECT_EQ(ref, (FlagRef{page, flag}));
    }
  }
  int found = -1;
  std::string error;
  EXPECT_FALSE(ResolvePage(p, "1", found, error));
  EXPECT_NE(error.find("give @1 or @0"), std::string::npos) << error;
  EXPECT_FALSE(ResolvePage(p, "2", found, error));
  EXPECT_NE(error.find("give @2 or @5"), std::string::npos) << error;
  EXPECT_FALSE(ResolvePage(p, "0", found, error));
  EXPECT_NE(error.find("more than one page: @1, @4"), std::string::npos) << error;
}

// ------------------------------------------------------------ write plan

TEST(SetArgumentTest, SplitsAtTheLastEqualsSignAndReadsTheValue) {
  std::vector<SetRequest> sets;
  std::string error;
  ASSERT_TRUE(ParseSetArguments({"0:1=0x1f", "a/b/m:n=o=$ff", "x==7"}, sets, error)) << error;
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].ref, "0:1");
  EXPECT_EQ(sets[0].value, 31);
  EXPECT_EQ(sets[1].ref, "a/b/m:n=o");
  EXPECT_EQ(sets[1].value, 255);
  EXPECT_EQ(sets[2].ref, "x=");
  EXPECT_EQ(sets[2].value, 7);

  const std::pair<std::string, std::string> bad[] = {
      {"0:1", "expected REF=VALUE"},
      {"=5", "expected REF=VALUE"},
      {"0:1=", "bad value \"\""},
      {"0:1=256", "bad value \"256\""},
      {"0:1=-1", "bad value \"-1\""},
  };
  for (const auto& [argument, message] : bad) {
    EXPECT_FALSE(ParseSetArguments({"0:0=1", argument}, sets, error)) << argument;
    EXPECT_NE(error.find(message), std::string::npos) << argument << ": " << error;
    EXPECT_NE(error.find(argument), std::string::npos) << error;
  }
}

std::vector<SetRequest> Sets(const std::vector<std::string>& arguments) {
  std::vector<SetRequest> sets;
  std::string error;
  EXPECT_TRUE(ParseSetArguments(arguments, sets, error)) << error;
  return sets;
}

// "P:F@OFFSET=VALUE ..." for comparing plans at a glance.
std::string PlanText(const WritePlan& plan) {
  std::string s;
  for (const PlannedWrite& w : plan.writes) {
    if (!s.empty()) s += ' ';
    s += std::to_string(w.ref.page) + ":" + std::to_string(w.ref.flag) + "@" +
         std::to_string(w.offset) + "=" + std::to_string(w.value);
  }
  return s;
}

TEST(WritePlanTest, WritesInDeclarationOrderWithZeroForFlagsWithoutValue) {
  const ProjectView p = RefProject();
  struct Case {
    std::vector<std::string> sets;
    std::optional<std::string> page;
    bool all;
    std::string plan;
  };
  const Case cases[] = {
      // command-line order does not matter; one value twice for a flag is one write
      {{"2:0=3", "0:1=2", "Items/Key found=2"}, {}, false, "0:1@5=2 2:0@3=3"},
      {{}, "Items", false, "0:0@2=0 0:1@5=0 0:2@6=0"},
      {{"0:2=9"}, "0", false, "0:0@2=0 0:1@5=0 0:2@6=9"},
      {{}, "5", false, ""},  // a page without flags writes nothing
      {{"6:0=1", "Dup/x=4"}, {}, true,
       "0:0@2=0 0:1@5=0 0:2@6=0 1:0@1=4 2:0@3=0 3:0@4=0 3:1@7=0 4:0@8=0 6:0@9=1"},
  };
  for (const Case& c : cases) {
    WritePlan plan;
    std::string error;
    ASSERT_TRUE(PlanWrites(p, Sets(c.sets), c.page, c.all, plan, error)) << error;
    EXPECT_EQ(PlanText(plan), c.plan);
  }
}

// A request whose flag is resolved already (a values file's line) is planned
// from that flag; its reference is not looked up a second time.
TEST(WritePlanTest, PlansAResolvedRequestFromItsFlag) {
  const ProjectView p = RefProject();
  std::vector<SetRequest> sets = Sets({"Items/Key found=7", "0:0=1"});
  sets[0].flag = FlagRef{2, 0};
  sets[1].ref = "no such flag";
  sets[1].flag = FlagRef{0, 0};
  WritePlan plan;
  std::string error;
  ASSERT_TRUE(PlanWrites(p, sets, {}, false, plan, error)) << error;
  EXPECT_EQ(PlanText(plan), "0:0@2=1 2:0@3=7");
}

TEST(WritePlanTest, RefusesWhatWouldNotBeWrittenAsAsked) {
  const ProjectView p = RefProject();
  struct Case {
    std::vector<std::string> sets;
    std::optional<std::string> page;
    std::string error;
  };
  const Case cases[] = {
      {{}, {}, "nothing to write"},
      {{"0:0=1", "1:0=2"}, "0", "--set \"1:0=2\" names a flag of page 1, outside --page 0"},
      {{"Items/Nope=1"}, {}, "--set \"Items/Nope=1\": no flag matches"},
      {{}, "Nope", "--page: no page named \"Nope\""},
      {{"0:1=1", "Items/Key found=2"}, {}, "--set \"0:1=1\" and --set \"Items/Key found=2\" give flag 0:1 two values"},
  };
  for (const Case& c : cases) {
    WritePlan plan;
    std::string error;
    EXPECT_FALSE(PlanWrites(p, Sets(c.sets), c.page, false, plan, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
