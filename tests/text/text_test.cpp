// Code page 932 decoding and reading files into a string list.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>

#include <random>
#include <string>

#include "project_test_support.h"
#include "text/cp932.h"
#include "text/exceptions.h"
#include "text/string_list.h"

namespace qmt_test {
namespace {

using namespace std::string_literals;

// One table row: the name titles the test instance and its printout, cp932 holds the input bytes
// and utf8 the expected decoding.
struct DecodeCase {
  const char* name;
  std::string cp932;
  std::string utf8;
};
// googletest calls this to print a parameter, so a failing case shows its name instead of a dump
// of its byte strings.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// The buffer holds one UTF-16 unit per input byte, and the count that Cp932ToUtf16 returns trims
// it; for example, "\x81\x20x" gives U+FFFD, space and x, three units for three bytes.
std::u16string Decode16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  out.resize(::Cp932ToUtf16(bytes, out.data()));
  return out;
}

// UTF-16 written as UTF-8, to hold it against the UTF-8 decoding.
std::string Utf8(std::u16string_view units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // A high surrogate followed by another unit becomes one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the end, or a lone low one, is written
    // as a three-byte sequence.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class Cp932 : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Cp932, DecodesToUtf8) { EXPECT_EQ(Cp932ToUtf8(GetParam().cp932), GetParam().utf8); }

// Re-encoding the UTF-16 result as UTF-8 lets one table of expected strings check both decoders.
TEST_P(Cp932, DecodesToUtf16) { EXPECT_EQ(Utf8(Decode16(GetParam().cp932)), GetParam().utf8); }

// The lambda names each instance after its case, so names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Platform, Cp932,
    ::testing::Values(
        DecodeCase{"Empty", "", ""},
        DecodeCase{"BackslashIsNotYen", "\x5c", "\\"},
        DecodeCase{"TildeIsNotOverline", "\x7e", "~"},
        DecodeCase{"ControlBytesUnchanged", "\x1a\x7f\t", "\x1a\x7f\t"},
        DecodeCase{"ZeroByteUnchanged", "a\0b"s, "a\0b"s},
        DecodeCase{"HalfWidthKatakana", "\xb1", "\uFF71"},
        DecodeCase{"HalfWidthKatakanaWord", "\xcc\xa7\xb2\xd9", "ﾌｧｲﾙ"},
        DecodeCase{"Hiragana", "\x82\xa0", "あ"},
        DecodeCase{"TrailByte5C", "\x95\x5c", "表"},
        DecodeCase{"NecSpecialRow", "\x87\x40", "①"},
        DecodeCase{"IbmExtension", "\xfa\x40", "ⅰ"},
        DecodeCase{"Mixed", "A\x82\xa0 \xb1~", "Aあ ｱ~"},
        DecodeCase{"LoneLeadByteAtEnd", "ab\x82", "ab\uFFFD"},
        DecodeCase{"LeadByteAloneInText", "\x82", "\uFFFD"},
        DecodeCase{"BadTrailByteGoesOnWithIt", "\x81\x20x", "\uFFFD x"},
        DecodeCase{"NoCharacterBytes", "\x80\xa0\xfd\xfe\xff", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"GoodAfterBad", "\xff\x82\xa0", "\uFFFDあ"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each 0xB1 byte grows to three UTF-8 bytes and each 0xFF becomes a three-byte U+FFFD, so 5000
// input bytes give 15000 output bytes. The last check joins bad bytes, good bytes and a lone lead
// byte at the end.
TEST(Cp932Long, DecodesTextsThatFillTheOutput) {
  std::string katakana, bad;
  std::string katakana_utf8, bad_utf8;
  for (int i = 0; i < 5000; ++i) {
    katakana += "\xb1";
    katakana_utf8 += "\uFF71";
    bad += "\xff";
    bad_utf8 += "\uFFFD";
  }
  EXPECT_EQ(Cp932ToUtf8(katakana), katakana_utf8);
  EXPECT_EQ(Cp932ToUtf8(bad), bad_utf8);
  EXPECT_EQ(Cp932ToUtf8(bad + katakana + "\x82"), bad_utf8 + katakana_utf8 + "\uFFFD");
}

// glibc's iconv "CP932", asked now, as the reference: an invalid or
// incomplete byte sequence shows as U+FFFD and decoding goes on with the
// next byte.
std::string IconvUtf8(std::string_view bytes) {
  // Opened once for the process; when CP932 is missing, every call records a failure and returns
  // nothing.
  static const iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no CP932";
    return {};
  }
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    // Resetting the state first means a broken sequence from an earlier pass cannot carry into
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data() + i);
    size_t inLeft = bytes.size() - i;
    char buffer[4096];
    char* dst = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    // The position comes from what iconv left unread, so after E2BIG the next pass resumes exactly
    // where the full buffer stopped, adding no U+FFFD.
    i = bytes.size() - inLeft;
    // On EILSEQ or EINVAL exactly one byte is skipped, so "\x81\x20x" gives U+FFFD and then
    // decodes the space and x.
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += "\uFFFD";
      ++i;
    }
  }
  return out;
}

// Whether iconv takes `bytes` for the start of a longer character.
bool IconvIncomplete(std::string_view bytes) {
  static const iconv_t cd = iconv_open("UTF-8", "CP932");
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[16];
  char* dst = buffer;
  size_t outLeft = sizeof buffer;
  // EINVAL means the input ended inside a sequence; an invalid byte sets EILSEQ instead and gives
  // false.
  return iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) && errno == EINVAL;
}

// Both decodings answer from tables made at build time; iconv, asked now, is
// the reference for every byte, every byte pair and texts made of them.
TEST(Cp932Decoding, AgreesWithIconvOnEveryByteAndPair) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string expected = IconvUtf8(one);
    ASSERT_EQ(Cp932ToUtf8(one), expected) << "byte " << b;
    ASSERT_EQ(Utf8(Decode16(one)), expected) << "byte " << b;
    // A lead byte is one that iconv finds incomplete alone.
    EXPECT_EQ(IsCp932LeadByte(static_cast<unsigned char>(b)), IconvIncomplete(one)) << "byte " << b;
  }
  // A pair with a high lead byte that decodes to a single UTF-16 unit is one double-byte
  // character; two half-width katakana or a U+FFFD plus a byte give two units, so they are not
  // counted.
  int characters = 0;
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string expected = IconvUtf8(pair);
      const std::u16string decoded = Decode16(pair);
      ASSERT_EQ(Cp932ToUtf8(pair), expected) << "bytes " << lead << " " << trail;
      ASSERT_EQ(Utf8(decoded), expected) << "bytes " << lead << " " << trail;
      characters += lead >= 0x80 && decoded.size() == 1;
    }
  }
  EXPECT_GT(characters, 7000) << "the double-byte characters";

  // The fixed seed makes every run build the same 3000 texts, so the index in a failure message
  // finds the text again.
  std::mt19937 rng(932);
  for (int i = 0; i < 3000; ++i) {
    std::string text(1 + rng() % 40, '\0');
    // About one byte in three is ASCII and the rest are high bytes, so lead bytes often meet both
    // valid and invalid trail bytes.
    for (char& c : text) c = static_cast<char>(rng() % 3 == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
    const std::string expected = IconvUtf8(text);
    ASSERT_EQ(Cp932ToUtf8(text), expected) << "text " << i;
    ASSERT_EQ(Utf8(Decode16(text)), expected) << "text " << i;
  }
}

// Loading drops the earlier "old" line, splits at CRLF, and an empty file leaves no lines.
TEST(StringList, LoadFromFileReplacesEntries) {
  ScratchFolder dir;
  TStringList list;
  list.Add("old");
  list.LoadFromFile(dir.Write("a.txt", "x\r\ny"));
  EXPECT_EQ(AllLines(list), (std::vector<std::string>{"x", "y"}));
  list.LoadFromFile(dir.Write("empty.txt", ""));
  EXPECT_EQ(list.Count(), 0);
}

// Files whose stated size says nothing of their content: those of /proc
// (size 0, and /proc/self/pagemap runs on for hundreds of GiB) and /sys, and
// links to them. Each is refused as a file that cannot be opened, and the
// list keeps what it held.
TEST(StringList, FilesOfUnknownSizeAreNotOpened) {
  ScratchFolder dir;
  const std::string link = dir / "pagemap.qmt";
  ASSERT_EQ(::symlink("/proc/self/pagemap", link.c_str()), 0);
  for (const std::string& path : {std::string("/proc/self/status"), std::string("/proc/self/pagemap"), link,
                                  std::string("/sys/kernel/uevent_seqnum")}) {
    // Paths this system does not have or cannot read are skipped instead of failing.
    if (::access(path.c_str(), R_OK) != 0) continue;
    TStringList list;
    list.Add("kept");
    EXPECT_THROW(list.LoadFromFile(path), EFOpenError) << path;
    EXPECT_EQ(AllLines(list), std::vector<std::string>{"kept"}) << path;
  }
}

TEST(StringList, ReadsLargeFileWhole) {
  ScratchFolder dir;
  std::string text;
  // Lines whose index is a multiple of three end in CRLF and the others in LF, so both endings are
  // mixed through the whole file.
  for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
  TStringList list;
  list.LoadFromFile(dir.Write("big.txt", text));
  ASSERT_EQ(list.Count(), 200000);
  EXPECT_EQ(list.Line(0), "line 0");
  EXPECT_EQ(list.Line(199999), "line 199999");
}

TEST(StringList, FileOpenErrorNamesThePath) {
  TStringList list;
  list.Add("kept");
  try {
    list.LoadFromFile("/nonexistent/ﾌｧｲﾙ.qmt");
    FAIL() << "no EFOpenError";
  } catch (const EFOpenError& e) {
    // The message carries the path as given, half-width katakana included, and the list keeps its
    // line after the failed load.
    EXPECT_STREQ(e.what(), "ﾌｧｲﾙ /nonexistent/ﾌｧｲﾙ.qmt は開けません");
  }
  EXPECT_EQ(AllLines(list), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace qmt_test
