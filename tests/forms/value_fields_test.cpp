// The decimal and hexadecimal value fields through the real edit fields:
// whole texts pasted, texts typed key by key, and what is stored.
#include "gui_support.h"
#include "project/tables.h"

namespace qmt_test {
namespace {

// One text put into a value field, with the texts both fields must show afterwards.
struct FieldCase {
  const char* input;
  const char* shownHere;   // in the field typed into
  const char* shownOther;  // in the other field
};
// Prints the input in quotes, so a failing instance shows the exact text, including spaces.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

// Page A holds flags fa and fb, page B holds fc, and page None has no flags.
const char* const OneFlagPerPage = "#tab\nA\nfa\n1\nfb\n2\n#tab\nB\nfc\n3\n#tab\nNone\n#end\n";

class ValueFieldsTest : public GuiTest {
protected:
  // Every test starts with this project loaded, so page 0 and its flag 0 are selected.
  void SetUp() override { Start({dir.Write("p.qmt", OneFlagPerPage)}); }
};

// Pasted whole, over the field's whole text.
const FieldCase DecimalPasted[] = {
    {"255", "255", "ff"},      {"256", "0", "0"},      {"300", "44", "2c"},        {"-1", "255", "ff"},
    {"-255", "1", "1"},        {"007", "7", "7"},      {" 12", "12", "c"},         {"12 ", "0", "0"},
    {"12a", "0", "0"},         {"$1F", "31", "1f"},    {"0x10", "16", "10"},       {"x", "0", "0"},
    {"2147483647", "255", "ff"}, {"2147483648", "0", "0"}, {"-2147483648", "0", "0"}, {"１２", "0", "0"},
    {"0x1F", "31", "1f"},
};

// The hex field reads up to the first non-digit and shows the low byte in lower case. For example,
// "1ff" reads as 511, and 511 AND 255 is 255, so the fields show "ff" and "255". "100" reads as
// 256 and shows "0".
const FieldCase HexPasted[] = {
    {"FF", "ff", "255"},  {"0x1f", "1f", "31"}, {"1g", "1", "1"},    {"g", "0", "0"},
    {" ", "0", "0"},      {"-", "0", "0"},      {"-1", "ff", "255"}, {"100", "0", "0"},
    {"1ff", "ff", "255"}, {"+a", "a", "10"},    {" 7f", "7f", "127"}, {"ffffffffff", "ff", "255"},
    {"１", "0", "0"},
};

class DecimalPaste : public ValueFieldsTest, public ::testing::WithParamInterface<FieldCase> {};
class HexPaste : public ValueFieldsTest, public ::testing::WithParamInterface<FieldCase> {};

// Pasting replaces the whole text in one edit, so the whole input is read once, unlike typing.
// What is stored is the byte shown, not the number read: "300" stores 44, which is 0x2c.
TEST_P(DecimalPaste, ShowsCanonicalByteInBothFieldsAndStoresIt) {
  const FieldCase& c = GetParam();
  FlagValues[0][0] = 99;  // so that a stored 0 shows as a change
  PasteReplacing(Form1->Edit2, QString::fromUtf8(c.input));
  EXPECT_EQ(Form1->Edit2->Text(), c.shownHere);
  EXPECT_EQ(Form1->Edit3->Text(), c.shownOther);
  EXPECT_EQ(FlagValues[0][0], QString(c.shownHere).toInt());
}

// No value is set in advance here. Inputs that read as 0 therefore cannot be told apart from
// leaving the stored value untouched.
TEST_P(HexPaste, ShowsCanonicalByteInBothFieldsAndStoresIt) {
  const FieldCase& c = GetParam();
  PasteReplacing(Form1->Edit3, QString::fromUtf8(c.input));
  EXPECT_EQ(Form1->Edit3->Text(), c.shownHere);
  EXPECT_EQ(Form1->Edit2->Text(), c.shownOther);
  EXPECT_EQ(FlagValues[0][0], QString(c.shownOther).toInt());
}

// With no name generator, the instances are numbered in the order of their tables.
INSTANTIATE_TEST_SUITE_P(, DecimalPaste, ::testing::ValuesIn(DecimalPasted));
INSTANTIATE_TEST_SUITE_P(, HexPaste, ::testing::ValuesIn(HexPasted));

// Typed key by key over the selected whole text: every keystroke is read at
// once and the field rewritten, so a sign or prefix typed alone vanishes.
struct TypedCase {
  // Picks the field typed into: the hex field Edit3 when set, the decimal field Edit2 otherwise.
  bool hex;
  const char* keys;
  const char* decimal;
  const char* hexText;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << (c.hex ? "hex \"" : "decimal \"") << c.keys << '"'; }

// Each prefix is read as the keys go in. Typing "0x1F" into the decimal field gives "0" and then
// "0x", which reads as 0 and is rewritten to "0". "1" then makes "01", which reads as 1, and "F"
// makes "01F", which reads as 0. In the hex field, the same keys end on "01f", which is 31.
const TypedCase Typed[] = {
    {false, "255", "255", "ff"}, {false, "300", "44", "2c"}, {false, "256", "0", "0"},
    {false, "-1", "1", "1"},     {false, "007", "7", "7"},   {false, "12 ", "0", "0"},
    {false, "$1F", "0", "0"},    {false, "0x1F", "0", "0"},  {true, "ff", "255", "ff"},  {true, "FF", "255", "ff"},
    {true, "0x1f", "31", "1f"},  {true, "1ff", "255", "ff"}, {true, "-1", "1", "1"},
    {true, "1g", "1", "1"},
};

class TypedKeys : public ValueFieldsTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedKeys, EachKeystrokeReadAtOnce) {
  const TypedCase& c = GetParam();
  TypeReplacing(c.hex ? Form1->Edit3 : Form1->Edit2, QString::fromUtf8(c.keys));
  EXPECT_EQ(Form1->Edit2->Text(), c.decimal);
  EXPECT_EQ(Form1->Edit3->Text(), c.hexText);
  EXPECT_EQ(FlagValues[0][0], QString(c.decimal).toInt());
}

INSTANTIATE_TEST_SUITE_P(, TypedKeys, ::testing::ValuesIn(Typed));

// Typing "-" in front of "5" gives "-5", which reads as -5. Its low byte is 251, which is 0xfb.
TEST_F(ValueFieldsTest, MinusTypedInFrontOfDigitsCountsAtOnce) {
  TypeReplacing(Form1->Edit2, "5");
  Key(Form1->Edit2, Qt::Key_Home);
  QTest::keyClicks(Form1->Edit2, "-");
  EXPECT_EQ(Form1->Edit2->Text(), "251");
  EXPECT_EQ(Form1->Edit3->Text(), "fb");
  EXPECT_EQ(FlagValues[0][0], 251);
}

// Typing "x" after the shown "0" makes "0x". That reads as 0, so the field is rewritten to "0". A
// lone "-" in the decimal field also gives "0".
TEST_F(ValueFieldsTest, PrefixTypedAfterZeroVanishes) {
  Click(Form1->Edit3);
  Key(Form1->Edit3, Qt::Key_End);
  QTest::keyClicks(Form1->Edit3, "x");
  EXPECT_EQ(Form1->Edit3->Text(), "0");
  TypeReplacing(Form1->Edit2, "-");
  EXPECT_EQ(Form1->Edit2->Text(), "0");
}

// An empty text reads as 0 in either field, so both fields show "0" and the stored value becomes
// 0.
TEST_F(ValueFieldsTest, DeletingWholeTextShowsZero) {
  TypeReplacing(Form1->Edit2, "200");
  TypeReplacing(Form1->Edit2, "");
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  EXPECT_EQ(Form1->Edit3->Text(), "0");
  EXPECT_EQ(FlagValues[0][0], 0);
  TypeReplacing(Form1->Edit3, "ab");
  TypeReplacing(Form1->Edit3, "");
  EXPECT_EQ(Form1->Edit3->Text(), "0");
  EXPECT_EQ(Form1->Edit2->Text(), "0");
}

// Only the selected flag's slot changes. After ChooseTab(1), page 1's flag 0 is selected, so "ff"
// lands in FlagValues[1][0] and page 0's value is kept.
TEST_F(ValueFieldsTest, ValueStoredForTheSelectedFlagOnly) {
  ChooseFlag(1);
  TypeReplacing(Form1->Edit2, "17");
  EXPECT_EQ(FlagValues[0][1], 17);
  EXPECT_EQ(FlagValues[0][0], 0);
  ChooseTab(1);
  TypeReplacing(Form1->Edit3, "ff");
  EXPECT_EQ(FlagValues[1][0], 255);
  EXPECT_EQ(FlagValues[0][1], 17);
}

// On a page without flags, both fields still follow the typed value, but no slot in FlagValues
// changes. Back on page 0, its stored 0 shows again.
TEST_F(ValueFieldsTest, PageWithoutFlagsShowsValueButStoresNothing) {
  ChooseTab(2);
  TypeReplacing(Form1->Edit2, "5");
  EXPECT_EQ(Form1->Edit2->Text(), "5");
  EXPECT_EQ(Form1->Edit3->Text(), "5");
  for (auto& page : FlagValues)
    for (int32_t v : page) EXPECT_EQ(v, 0);
  ChooseTab(0);
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  EXPECT_EQ(Form1->Edit3->Text(), "0");
}

// Starts without a project, so there are no pages or flags.
class NoProjectTest : public GuiTest {
protected:
  void SetUp() override { Start(); }
};

// "a" typed after the shown "0" makes "0a", which reads as 10. Both fields update, and FlagValues
// stays all zero.
TEST_F(NoProjectTest, TypingChangesBothFieldsAndStoresNothing) {
  Click(Form1->Edit3);
  Key(Form1->Edit3, Qt::Key_End);
  QTest::keyClicks(Form1->Edit3, "a");
  EXPECT_EQ(Form1->Edit3->Text(), "a");
  EXPECT_EQ(Form1->Edit2->Text(), "10");
  for (auto& page : FlagValues)
    for (int32_t v : page) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace qmt_test
