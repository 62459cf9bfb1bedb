// The catalog reader's two ways of reading lines (plain 16-byte blocks, and 32-byte
// blocks where the processor has them) give the same index, and the slots written
// into their parts as the lines are read: the room each part is given, and parts that
// outgrow it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "rudu/CatalogIndex.h"
#include "rudu/PathResolver.h"

namespace {

using rudu::CatalogIndex;

// Reads lines the wide way where the processor can, for the life of the object, then
// goes back to the default.
struct WideLines {
  bool on;
  explicit WideLines(bool wanted) : on(rudu::detail::ReadCatalogLinesWide(wanted)) {}
  ~WideLines() { rudu::detail::ReadCatalogLinesWide(true); }
};

struct Read {
  bool ok = false;
  std::string why;
  std::vector<std::string> paths;
  std::vector<CatalogIndex::Entry> entries;
  std::vector<uint32_t> folders;
  std::vector<uint32_t> sizes;
  std::vector<std::vector<uint64_t>> parts;
};

Read ReadText(const std::string& text, uint64_t dataSize, bool wide) {
  WideLines mode(wide);
  CatalogIndex index;
  Read r;
  r.ok = index.Parse(text, dataSize, r.why);
  if (!r.ok) return r;
  for (size_t i = 0; i < index.Count(); ++i) {
    r.paths.emplace_back(index.Path(i));
    r.entries.push_back(index.At(i));
    r.folders.push_back(index.EntryFolders()[i]);
    r.sizes.push_back(index.EntrySize(i));
  }
  for (size_t b = 0; b < CatalogIndex::kSlotParts; ++b)
    r.parts.emplace_back(index.SlotPart(b), index.SlotPart(b) + index.SlotPartSize(b));
  return r;
}

void ExpectSameBothWays(const std::string& text, uint64_t dataSize) {
  const Read plain = ReadText(text, dataSize, false), wide = ReadText(text, dataSize, true);
  ASSERT_EQ(plain.ok, wide.ok) << plain.why << " / " << wide.why;
  EXPECT_EQ(plain.why, wide.why);
  ASSERT_EQ(plain.paths, wide.paths);
  for (size_t i = 0; i < plain.entries.size(); ++i) {
    const CatalogIndex::Entry &a = plain.entries[i], &b = wide.entries[i];
    EXPECT_EQ(std::tie(a.pathOffset, a.pathLength, plain.sizes[i], a.nameStart, a.stemEnd, plain.folders[i], a.offset,
                       a.stemHash),
              std::tie(b.pathOffset, b.pathLength, wide.sizes[i], b.nameStart, b.stemEnd, wide.folders[i], b.offset,
                       b.stemHash))
        << plain.paths[i];
  }
  EXPECT_EQ(plain.folders, wide.folders);
  EXPECT_EQ(plain.parts, wide.parts);
}

TEST(CatalogLinesTest, BothWaysOfReadingLinesGiveTheSameIndex) {
  if (!WideLines(true).on) GTEST_SKIP() << "the processor has no 32-byte blocks";
  // Lines around the 32-byte block's edge and the quick path's limits, refused forms,
  // and random lines of the characters the rules care about.
  const std::vector<std::string> lines = {
      "types\\TLaser.txt 12", std::string(29, 'a') + " 1", std::string(30, 'a') + " 1", std::string(31, 'a') + " 1",
      std::string(27, 'a') + "\\b 12", std::string(58, 'a') + ".txt 1", std::string(59, 'a') + ".txt 1",
      std::string(60, 'a') + " 12345678", "a/b/c.d 3", "x\\.hidden 1", "x\\y..z.t 1", "c:\\x 1", "a\\\\b 1",
      "a\\..\\b 1", "ctl\x01.txt 1", "del\x7f.txt 1", "x 1a", "x 99999999999", "cr\rinside 1", "p.txt 5\r",
      "\xc3\xa9t\xc3\xa9\\x.txt 1", std::string(31, 'q') + "/" + std::string(31, 'r') + " 1",
  };
  std::string filler;
  for (int i = 0; i < 4; ++i) filler += "types\\filler" + std::to_string(i) + ".txt 1\n";
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ExpectSameBothWays("data.dat\n" + filler + line + "\n" + filler, uint64_t{1} << 40);
    ExpectSameBothWays("data.dat\n" + filler + line, uint64_t{1} << 40);
  }
  std::mt19937 rng(77);
  const std::string alphabet = "aBz09._-\\/ :\x01\x7f\xe9\r\n";
  for (int round = 0; round < 2000; ++round) {
    std::string text = "data.dat\n";
    const int count = 1 + static_cast<int>(rng() % 12);
    for (int l = 0; l < count; ++l) {
      const size_t length = rng() % 70;
      for (size_t i = 0; i < length; ++i) text += rng() % 4 ? "abcXYZ019\\"[rng() % 10] : alphabet[rng() % alphabet.size()];
      text += " " + std::to_string(rng() % 1000) + "\n";
    }
    SCOPED_TRACE(round);
    ExpectSameBothWays(text + filler, uint64_t{1} << 40);
    if (HasFatalFailure()) return;
  }
}

TEST(CatalogLinesTest, EachPartHasRoomForWhatTheHashSpreadsIntoIt) {
  struct Case {
    size_t entries;
    size_t room;
  };
  // Whole cache lines, at least five standard deviations above a part's mean.
  const std::vector<Case> cases = {{0, 8}, {1, 8}, {100, 8}, {5000, 48}, {50000, 272}, {1000000, 4224}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const size_t room = CatalogIndex::SlotPartRoom(c.entries);
    EXPECT_EQ(room, c.room);
    EXPECT_EQ(room % 8, 0u);
    const double mean = static_cast<double>(c.entries) / CatalogIndex::kSlotParts;
    EXPECT_GE(static_cast<double>(room), mean + 5 * std::sqrt(mean));
  }
}

// Lines naming one stem (in any case, with any extension) all go to one part, which
// outgrows its room: the slots are sorted again from the entries, every entry once,
// in the order of the entries, read either way.
TEST(CatalogLinesTest, APartThatOutgrowsItsRoomKeepsEverySlotInOrder) {
  for (const size_t same : {size_t{47}, size_t{48}, size_t{49}, size_t{3000}}) {
    std::string text = "data.dat\n";
    for (size_t k = 0; k < same; ++k) {
      text += (k % 2 ? "DUP\\Stem" : "dup\\stem") + std::string(k % 3 ? ".txt" : ".bod") + " 1\n";
      if (k % 5 == 0) text += "other\\f" + std::to_string(k) + ".txt 1\n";
    }
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(std::to_string(same) + (wide ? " wide" : " plain"));
      const Read r = ReadText(text, uint64_t{1} << 40, wide);
      ASSERT_TRUE(r.ok) << r.why;
      const uint64_t hash = rudu::HashNoCase("dup\\stem");
      std::vector<int> seen(r.entries.size(), 0);
      for (size_t b = 0; b < r.parts.size(); ++b) {
        for (size_t j = 0; j < r.parts[b].size(); ++j) {
          const uint32_t i = ~static_cast<uint32_t>(r.parts[b][j]);
          ASSERT_LT(i, r.entries.size());
          ++seen[i];
          EXPECT_EQ(r.parts[b][j] >> 32, r.entries[i].stemHash >> 32);
          EXPECT_EQ(r.entries[i].stemHash >> 56, b);
          if (j > 0) { EXPECT_GT(i, ~static_cast<uint32_t>(r.parts[b][j - 1])); }
        }
      }
      EXPECT_EQ(r.parts[hash >> 56].size() >= same, true);
      for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << r.paths[i];
    }
  }
}

// Long lines first promise few entries: a part outgrows the small room they give it,
// and the blocks grow for the short lines after them, where that part no longer fills
// its larger room. Its slots are still sorted again from the entries.
TEST(CatalogLinesTest, APartThatOutgrewTheRoomOfBlocksGrownSinceKeepsEverySlot) {
  std::string text = "data.dat\n";
  for (int k = 0; k < 40; ++k) text += "dup\\stem.txt 1\n" + std::string(400, 'x') + std::to_string(k) + " 1\n";
  while (text.size() < (size_t{64} << 10)) text += std::string(400, 'y') + std::to_string(text.size()) + " 1\n";
  for (int k = 0; k < 20000; ++k) text += "s\\f" + std::to_string(k) + ".t 1\n";
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "plain");
    const Read r = ReadText(text, uint64_t{1} << 40, wide);
    ASSERT_TRUE(r.ok) << r.why;
    const size_t dupPart = rudu::HashNoCase("dup\\stem") >> 56;
    std::vector<int> seen(r.entries.size(), 0);
    for (size_t b = 0; b < r.parts.size(); ++b)
      for (const uint64_t slot : r.parts[b]) {
        const uint32_t i = ~static_cast<uint32_t>(slot);
        ASSERT_LT(i, r.entries.size());
        ++seen[i];
        EXPECT_EQ(r.entries[i].stemHash >> 56, b);
      }
    EXPECT_GE(r.parts[dupPart].size(), 40u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << r.paths[i];
  }
}

}  // namespace
