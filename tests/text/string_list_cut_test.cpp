// The string list's line cutting and its shared texts: line ends and zero
// bytes at every place of short texts, random texts, texts read from files
// in pieces and texts added in parts are checked against a byte-by-byte
// reference of the line rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "string_list_lines.h"
#include "text/string_list.h"

namespace {

// The line rules written out one byte at a time.
std::vector<std::string> ReferenceLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  size_t end = text.find('\0');
  if (end == std::string::npos) end = text.size();
  bool open = false;  // bytes since the last line end
  for (size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < end && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::vector<std::string> Cut(const std::string& text) {
  TStringList list;
  list.SetText(text);
  return AllLines(list);
}

// Short random texts of line ends, text and now and then a zero byte. Every
// other text has its CRs only in CR LF pairs, as a file written on Windows,
// which is cut without looking for CRs.
std::string RandomText(std::mt19937& rng) {
  const bool pairsOnly = rng() % 2 == 0;
  const char* const pieces[] = {"a", "b", pairsOnly ? "\r\n" : "\r", "\n", "\x82", "#"};
  std::string text;
  for (size_t n = rng() % 200; n > 0; --n) text += pieces[rng() % std::size(pieces)];
  if (rng() % 4 == 0 && !text.empty()) text[rng() % text.size()] = '\0';
  return text;
}

TEST(StringListCut, LineEndsAndZerosAtEveryPlace) {
  // A stop byte (or a pair) at every place of a text of filler, at its end
  // and before more filler.
  const std::vector<std::string> stops = {"\n", "\r", "\r\n", "\n\r", std::string(1, '\0'), std::string("\r\0x", 3)};
  for (const std::string& stop : stops) {
    for (size_t at = 0; at <= 70; ++at) {
      for (size_t total : {at + stop.size(), at + stop.size() + 1, size_t{80}}) {
        if (total < at + stop.size()) continue;
        std::string text(total, 'a');
        text.replace(at, stop.size(), stop);
        ASSERT_EQ(Cut(text), ReferenceLines(text)) << "stop " << int(stop[0]) << " at " << at << " of " << total;
      }
    }
  }
}

TEST(StringListCut, RandomTextsMatchTheReference) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng);
    ASSERT_EQ(Cut(text), ReferenceLines(text)) << "round " << round;
  }
}

// A text added in parts, each starting a line, gives the lines of the whole
// text; the parts share the text, which outlives the list it was read into.
TEST(StringListCut, TextAddedInPartsCutsAsTheWhole) {
  std::mt19937 rng(99);
  for (int round = 0; round < 1000; ++round) {
    const std::string text = RandomText(rng);
    auto source = std::make_unique<TStringList>();
    source->SetText(text);
    const SharedText shared = source->Text();
    // Parts end where a line starts: after a line end, at the start of the
    // source's next line, or at the end of the text.
    std::vector<size_t> cuts = {0};
    for (int i = 1; i < source->Count(); ++i) {
      if (rng() % 3 == 0) cuts.push_back(static_cast<size_t>(source->Line(i).data() - shared.bytes.data()));
    }
    cuts.push_back(shared.bytes.size());
    source.reset();
    TStringList parts;
    parts.Add("before");
    for (size_t i = 0; i + 1 < cuts.size(); ++i) parts.AddText(shared, shared.bytes.substr(cuts[i], cuts[i + 1] - cuts[i]));
    std::vector<std::string> expected = ReferenceLines(text);
    expected.insert(expected.begin(), "before");
    ASSERT_EQ(AllLines(parts), expected) << "round " << round;
  }
}

TEST(StringListCut, AddAndClear) {
  TStringList list;
  list.SetText("a\nb");
  EXPECT_EQ(list.Add("c"), 2);
  std::string name(100, 'n');
  EXPECT_EQ(list.Add(name), 3);
  name.assign(100, 'x');  // the list holds its own copy
  for (int i = 0; i < 1000; ++i) list.Add(std::to_string(i));
  EXPECT_EQ(list.Line(3), std::string(100, 'n'));
  EXPECT_EQ(list.Line(4), "0");
  EXPECT_EQ(list.Line(1003), "999");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.Text().bytes.empty());
}

// Files are read a piece at a time, and a zero byte stops the reading: line
// ends, CR LF pairs and zero bytes on and around the edges of pieces of any
// size from 64 KiB to 1 MiB cut as in one piece.
TEST(StringListCut, FileReadInPieces) {
  const qmt_test::ScratchFolder folder("qmt-cut");
  const std::string name = folder / "text";
  std::mt19937 rng(7);
  const std::vector<std::string> stops = {"\n", "\r", "\r\n", "\n\r", std::string(1, '\0')};
  for (const std::string& stop : stops) {
    for (size_t edge : {size_t{64} << 10, size_t{256} << 10, size_t{1} << 20}) {
      for (size_t at = edge - 2; at <= edge + 1; ++at) {
        std::string text((size_t{1} << 20) + 100, 'a');
        for (int i = 0; i < 2000; ++i) text[rng() % text.size()] = '\n';
        for (size_t i = edge - 80; i < edge + 80 && i < text.size(); ++i) text[i] = 'b';
        text.replace(at, stop.size(), stop);
        {
          std::FILE* f = std::fopen(name.c_str(), "wb");
          ASSERT_NE(f, nullptr);
          ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
          ASSERT_EQ(std::fclose(f), 0);
        }
        TStringList list;
        list.LoadFromFile(name);
        ASSERT_EQ(AllLines(list), ReferenceLines(text)) << "stop " << int(stop[0]) << " at edge " << static_cast<long>(at) - static_cast<long>(edge);
      }
    }
  }
}

}  // namespace
