// Paths through text fields: valid UTF-8 reads as the characters it
// encodes, every other byte as one lone surrogate U+DC80..U+DCFF, and the
// text turns back into the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/path_text.h"

// Checks the two path conversions, PathToText and TextToPath. A table of byte strings, each with
// the text it must decode to, runs as parameterized cases that decode, compare and then encode
// back. An exhaustive loop covers every pair of leading bytes, and a last test shows that typed
// text without escapes encodes as plain UTF-8. The PrintTo overloads make gtest name QStrings and
// cases readably.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

struct PathTextCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// Each escaped byte b becomes U+DC00+b; for example, the lone 0x80 becomes U+DC80. Valid
// sequences, the byte-order mark among them, decode as characters.
const PathTextCase PathTextCases[] = {
    {"Ascii", "/tmp/a b.sav", u"/tmp/a b.sav"},
    {"Utf8TwoThreeFourBytes", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", u"\u00e9\u65e5\U0001F600"},
    {"Latin1Byte", "slot\xe9.sav", u"slot\xdce9.sav"},
    {"LoneContinuationByte", "\x80", u"\xdc80"},
    {"CutSequenceAtEnd", "a\xe3\x81", u"a\xdce3\xdc81"},
    {"OverlongSlash", "\xc0\xaf", u"\xdcc0\xdcaf"},
    {"EncodedSurrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
    {"AboveU10FFFF", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
    {"ShiftJisBytes", "\x83\x79\x81\x5b", u"\xdc83y\xdc81["},
    {"ByteFF", "\xff", u"\xdcff"},
    {"ByteOrderMarkAtStart", "\xef\xbb\xbf" "a", u"\ufeffa"},
    {"ByteOrderMarkAfterEscape", "\xff\xef\xbb\xbf", u"\xdcff\ufeff"},
};

void PrintTo(const PathTextCase& c, std::ostream* os) { *os << c.name; }

class PathTextRoundTrip : public ::testing::TestWithParam<PathTextCase> {};

TEST_P(PathTextRoundTrip, DecodesAsGivenAndComesBackByteForByte) {
  const PathTextCase& c = GetParam();
  const QString text = PathToText(c.bytes);
  // Not fromStdU16String, which takes a leading U+FEFF for a byte-order mark.
  EXPECT_EQ(text, QString(reinterpret_cast<const QChar*>(c.text.data()), static_cast<qsizetype>(c.text.size())));
  EXPECT_EQ(TextToPath(text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(, PathTextRoundTrip, ::testing::ValuesIn(PathTextCases),
                         [](const auto& info) { return info.param.name; });

TEST(PathText, EveryByteAndPairRoundTrips) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // 65,536 pairs; the trailing 'x' checks that the byte after the pair still comes back
      // unchanged.
      const std::string bytes{static_cast<char>(a), static_cast<char>(b), 'x'};
      ASSERT_EQ(TextToPath(PathToText(bytes)), bytes) << a << " " << b;
    }
  }
}

TEST(PathText, TextWithoutEscapesIsUtf8) {
  const QString typed = QStringLiteral("/home/ユーザー/セーブ.sav");
  EXPECT_EQ(TextToPath(typed), typed.toStdString());
  // A lone U+DCE9 between two typed texts turns back into the single byte 0xE9, and the texts
  // around it into UTF-8.
  EXPECT_EQ(TextToPath(typed + QChar(0xDCE9) + typed), typed.toStdString() + "\xe9" + typed.toStdString());
}

}  // namespace
