// The warnings of `qmt check`, each rule by its table: small project texts
// that make each one fire, and near misses that must not. Each text is
// loaded from a real file through LoadProject with the warnings' observer,
// as qmt check loads it; the tables it leaves must be those of a load
// without the observer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/project_warnings.h"
#include "os/os.h"
#include "project_test_support.h"
#include "text/cp932.h"
#include "under_wine.h"

namespace {

struct WarningCase {
  std::string name;
  std::string text;
  // "LINE:CODE ..." in the order reported; LINE 0 for one about the whole
  // file, CODE "error" for the load's failure.
  std::string expected;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// What the tables hold, as one text, to compare two loads.
std::string TablesText() { return ProjectTitle + "|" + ProjectCredit + "|" + qmt_test::Dump(); }

class WarningTest : public testing::TestWithParam<WarningCase> {};

TEST_P(WarningTest, FiresExactlyAsItsRuleSays) {
  const WarningCase& c = GetParam();
  qmt_test::ScratchFolder dir;
  ProjectFileName = dir.Write("p.qmt", c.text);
  ProjectTitle.clear();
  const int plain = LoadProject();
  const std::string plainTables = TablesText();
  const int plainLine = LoadStopLine();

  ProjectTitle.clear();
  WarningObserver observer;
  const int result = LoadProject(&observer);
  EXPECT_EQ(result, plain);
  EXPECT_EQ(TablesText(), plainTables) << "the observer changed what the load does";
  observer.Finish(result == 0, result == 0 && TextAfterZero(ProjectFileName, observer.TextBytes()));

  std::string got;
  for (const Diagnostic& d : observer.Diagnostics()) {
    EXPECT_FALSE(d.message.empty());
    EXPECT_EQ(d.message.find('\n'), std::string::npos) << d.message;
    got += (got.empty() ? "" : " ") + std::to_string(d.line) + ":" + d.code;
  }
  if (result < 0) {
    for (const Diagnostic& d : observer.Diagnostics()) EXPECT_LE(d.line, plainLine) << d.code;
    got += (got.empty() ? "" : " ") + std::to_string(plainLine) + ":error";
  }
  EXPECT_EQ(got, c.expected);
}

const std::string Utf8A = "\xE3\x81\x82";  // あ in UTF-8
const std::string Sjis = "\x83\x65\x83\x58\x83\x67";  // テスト in code page 932
const std::string Ok = "#tab\nP\nF\n1\n#end\n";  // loads, no warning

const WarningCase Cases[] = {
    {"Clean", Ok, ""},
    {"CleanExample",
     "#title\nT\n#copy\nC\n#tab\nItems\nA\n256\nB\n$1A0\n#doc\nx\n\ny\n#eodoc\n#tab\nStory\nC\n0x200\n#end\n", ""},

    // near-directive: blanks off both ends, ASCII case folded
    {"NearTabCase", "#Tab\n" + Ok, "1:near-directive"},
    {"NearTabBlankBefore", " #tab\n" + Ok, "1:near-directive"},
    {"NearTabBlankAfter", "#tab\nP\nF\n1\n#tab \n#end\n", "5:near-directive"},
    {"NearEndTabs", "\t#END\t\n" + Ok, "1:near-directive"},
    {"NearEodocCase", "#tab\nP\nF\n1\n#EODOC\n#end\n", "5:near-directive"},
    {"NearEodocBlank", " #eodoc\n" + Ok, "1:near-directive"},
    {"NearTitleEndingASection", "#tab\nP\nF\n1\n#Title\nT\n#end\n", "5:near-directive"},
    {"NotNearOtherWords", "#tabs\n# tab\n#ta b\n#titles\n\xEF\xBC\x83tab\n" + Ok, ""},
    {"NotNearInDocument", "#tab\nP\n#doc\n#Tab\n #end\n#eodoc\n#end\n", ""},
    {"NotNearAsTitle", "#title\n#TAB\n" + Ok, ""},
    {"NotNearAsFlagName", "#tab\nP\n\n #tab\n1\n#end\n", ""},
    {"NotNearAfterEnd", Ok + "#Tab\n", ""},

    // stray-eodoc
    {"StrayEodoc", "#eodoc\n" + Ok, "1:stray-eodoc"},
    {"StrayEodocAfterSection", "#tab\nP\n#doc\nx\n#eodoc\n#eodoc\n#end\n", "6:stray-eodoc"},
    {"EodocClosingSection", "#tab\nP\n#doc\nx\n#eodoc\n#end\n", ""},

    // doc-without-page: nothing stored, the next line passed over
    {"DocWithoutPage", "#doc\nx\n" + Ok, "1:doc-without-page"},
    {"DocWithoutPagePassesOverTab", "#doc\n#tab\nP\n#end\n", "1:doc-without-page 0:no-pages"},
    {"DocWithoutPagePassesOverEodoc", "#doc\n#eodoc\n" + Ok, "1:doc-without-page"},
    {"DocWithoutPageOnLastLine", "x\n#doc\n", "2:doc-without-page 0:no-pages"},

    // unterminated-doc
    {"UnterminatedDoc", "#tab\nP\n#doc\nx\n#tab\nQ\n", "3:unterminated-doc"},
    {"UnterminatedDocOnLastLine", "#tab\nP\n#doc\n", "3:unterminated-doc"},
    {"UnterminatedDocBlankEodoc", "#tab\nP\n#doc\nx\n #eodoc\n#end\n", "3:unterminated-doc"},
    {"TerminatedEmptyDoc", "#tab\nP\n#doc\n#eodoc\n", ""},

    // hash-page-name and hash-flag-name
    {"HashPageName", "#tab\n#x\n#end\n", "2:hash-page-name"},
    {"DirectiveAsPageName", "#tab\n\n#tab\n#end\n", "3:hash-page-name"},
    {"PageNameWithHashInside", "#tab\nx#\n#end\n", ""},
    {"HashFlagName", "#tab\nP\n\n#f\n1\n#end\n", "4:hash-flag-name"},
    {"FlagNameWithHashInside", "#tab\nP\nf#\n1\n#end\n", ""},

    // directive-as-text
    {"TabAsTitle", "#title\n#tab\n" + Ok, "2:directive-as-text"},
    {"EndAsCredit", "#copy\n#end\n" + Ok, "2:directive-as-text"},
    {"EodocAsTitle", "#title\n#eodoc\n" + Ok, ""},
    {"TitleOnLastLine", "#tab\nP\n#title\n", ""},

    // directive-after-end: the first such line only
    {"DirectiveAfterEnd", Ok + "note\n#tab\n#doc\n", "7:directive-after-end"},
    {"NoDirectiveAfterEnd", Ok + "note\n#Tab\n#eodoc\n", ""},

    // text-after-zero
    {"TextAfterZero", Ok + std::string("\0more", 5), "6:text-after-zero"},
    {"TextAfterZeroCrLf", "#tab\r\nP\r\nF\r\n1\r\n#end" + std::string("\0x", 2), "5:text-after-zero"},
    {"TextAfterZeroInLine", "#tab\nP\nF\n1\n#end\n#doc" + std::string("\0\0\0x", 4),
     "6:text-after-zero 6:directive-after-end"},
    {"ZerosAfterZero", Ok + std::string("\0\0\0", 3), ""},
    {"TextAfterZeroAtStart", std::string("\0#tab", 5), "1:text-after-zero 0:no-pages"},

    // duplicates
    {"DuplicateOffset", "#tab\nP\nA\n1\nB\n1\n#end\n", "6:duplicate-offset"},
    {"DuplicateOffsetAcrossPages", "#tab\nP\nA\n1\n#tab\nQ\nB\n$1\n#end\n", "8:duplicate-offset"},
    {"OtherOffsets", "#tab\nP\nA\n1\nB\n2\n#end\n", ""},
    {"DuplicatePageName", "#tab\nP\n#tab\nP\n#end\n", "4:duplicate-page-name"},
    {"PageNamesDifferInBlankAndCase", "#tab\nP\n#tab\nP \n#tab\np\n#end\n", ""},
    {"DuplicateFlagName", "#tab\nP\nA\n1\nA\n2\n#end\n", "5:duplicate-flag-name"},
    {"SameFlagNameInTwoPages", "#tab\nP\nA\n1\n#tab\nQ\nA\n2\n#end\n", ""},

    // text-cut
    {"LongTitle", "#title\n" + std::string(256, 'x') + "\n" + Ok, "2:text-cut"},
    {"LongCredit", "#copy\n" + std::string(300, 'x') + "\n" + Ok, "2:text-cut"},
    {"TitleOf255Bytes", "#title\n" + std::string(255, 'x') + "\n" + Ok, ""},
    {"LongPageName", "#tab\n" + std::string(300, 'x') + "\nF\n1\n#end\n", ""},

    // encodings: shown texts only, one per file
    {"Utf8Title", "#title\n" + Utf8A + "\n" + Ok, "2:utf8-text"},
    {"Utf8DocLine", "#tab\nP\nF\n1\n#doc\nplain\n" + Utf8A + "\n#eodoc\n#end\n", "7:utf8-text"},
    {"Utf8TwoTexts", "#tab\n" + Utf8A + "\n" + Utf8A + "x\n1\n#end\n", "2:utf8-text"},
    {"Utf8InIgnoredLine", "# " + Utf8A + "\n" + Ok, ""},
    {"CodePage932", "#title\n" + Sjis + "\n#tab\n\xB1\xB2\n\x96\xF2\n1\n#end\n", ""},
    // one text UTF-8, another code page 932: no conversion fits both
    {"Utf8AndCodePage932", "#title\n" + Sjis + "\n#tab\n" + Utf8A + "\nF\n1\n#end\n", "4:invalid-cp932"},
    {"UndefinedByte", "#title\nbad\xA0\n" + Ok, "2:invalid-cp932"},
    {"LoneLeadByte", "#tab\nP\n\x81\n1\n#end\n", "3:invalid-cp932"},
    {"UndefinedByteTwice", "#title\n\xFD\n#copy\n\xFD\n" + Ok, "2:invalid-cp932"},
    {"Utf8Bom", "\xEF\xBB\xBF#title\nT\n" + Ok, "1:utf8-bom"},
    {"BomLaterIsNoBom", Ok + "\xEF\xBB\xBF\n", ""},

    // no-pages
    {"EmptyFile", "", "0:no-pages"},
    {"OnlyTitle", "#title\nT\n", "0:no-pages"},
    {"OnlyEnd", "#end\n", "0:no-pages"},

    // a failed load: the warnings before the failing line, nothing about
    // the file as a whole
    {"WarningsBeforeBadOffset", "#tab\n#x\nA\n1\nB\nx\n#end\n", "2:hash-page-name 6:error"},
    {"WarningsBeforeEndOfFile", "#tab\nP\nA\n1\nA\n1\n", "5:duplicate-flag-name 6:duplicate-offset 6:error"},
    {"NoFileWideWarningsWhenFailing", "\xEF\xBB\xBF\n#title\n" + Utf8A + "\n#tab\nP\n", "5:error"},
    {"FailedWithoutPages", "#tab\n", "1:error"},
};

INSTANTIATE_TEST_SUITE_P(Rules, WarningTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return info.param.name; });

// The quick scan for bytes code page 932 does not define finds what the
// decoder shows as U+FFFD, at the same place, whatever runs of ASCII stand
// around it.
TEST(Cp932ScanTest, FindsWhatTheDecoderReplaces) {
  std::mt19937 random(7);
  const std::string alphabet("abc \n\x81\x40\x96\xF2\xB1\xA0\x80\xFD\x85\x9F", 15);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, 'x');
    for (char& c : text) {
      if (random() % 4 == 0) c = alphabet[random() % alphabet.size()];
    }
    const size_t bad = FindInvalidCp932(text);
    const bool replaced = Cp932ToUtf8(text).find("\xEF\xBF\xBD") != std::string::npos;
    ASSERT_EQ(bad == std::string::npos, !replaced) << testing::PrintToString(text);
    if (bad != std::string::npos) {
      EXPECT_TRUE(IsValidCp932(text.substr(0, bad))) << testing::PrintToString(text);
      EXPECT_FALSE(IsValidCp932(text.substr(bad))) << testing::PrintToString(text);
    }
  }
}

// A sparse file: the text after the zero byte lies far beyond a hole, and
// is found without reading the hole.
TEST(TextAfterZeroTest, LooksPastHoles) {
  if (qmt_test::UnderWine()) GTEST_SKIP() << "Wine tells no holes: the hole of 1 TiB would be read";
  qmt_test::ScratchFolder dir;
  const std::string path = dir.Write("p.qmt", Ok + std::string(1, '\0'));
  constexpr int64_t Size = int64_t{1} << 40;
  os::File file;
  os::Error error;
  ASSERT_TRUE(file.OpenForUpdate(path, error)) << error.reason;
  ASSERT_TRUE(file.SetSize(Size, error)) << error.reason;
  EXPECT_FALSE(TextAfterZero(path, Ok.size()));
  ASSERT_TRUE(file.WriteAt(Size - 1, "x", 1, error)) << error.reason;
  ASSERT_TRUE(file.Close(error)) << error.reason;
  EXPECT_TRUE(TextAfterZero(path, Ok.size()));
  EXPECT_FALSE(TextAfterZero(path, Ok.size() - 1)) << "no zero byte there";
  EXPECT_FALSE(TextAfterZero(dir / "missing.qmt", 0));
}

}  // namespace
