// Building the index fast must not change what it holds: the catalog reader's quick
// path for short lines against the line rules (and their error texts), and the
// case-folded hash and comparison. The table, folders and walks are in IndexTableTest.
#include <sched.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "../rudu/TestFiles.h"
#include "rudu/CatalogIndex.h"
#include "rudu/PathResolver.h"
#include "zuzer/EntryIndex.h"
#include "zuzer/ShareWork.h"
#include "zuzer/Wildcard.h"

namespace {

using rudu::CatalogIndex;
using rudu::EqualNoCase;
using rudu::FoldCase;

// The index rules one line at a time, the plain way.
struct Expected {
  bool ok = true;
  std::string why;
  struct Item {
    std::string path;
    uint64_t size;
  };
  std::vector<Item> items;
};

Expected ReadByRules(const std::string& text, uint64_t dataSize) {
  Expected x;
  size_t pos = 0, lineNo = 0;
  uint64_t total = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      continue;  // the tests write a sound data file name
    }
    if (line.empty()) continue;
    const size_t blank = line.rfind(' ');
    const auto fail = [&](std::string why) {
      x.ok = false;
      x.why = std::move(why);
      return x;
    };
    if (blank == std::string::npos || blank + 1 == line.size()) return fail("line " + std::to_string(lineNo) + " has no size");
    uint64_t size = 0;
    for (char c : line.substr(blank + 1)) {
      if (c < '0' || c > '9' || size > 0x7fffffff) return fail("line " + std::to_string(lineNo) + " has no valid size");
      size = size * 10 + static_cast<uint64_t>(c - '0');
    }
    if (size > 0x7fffffff) return fail("line " + std::to_string(lineNo) + " has a size above 2^31-1");
    std::string path = line.substr(0, blank), why;
    if (!rudu::PathResolver::InnerIsSound(path, why)) return fail("line " + std::to_string(lineNo) + ": " + why);
    for (char& c : path)
      if (c == '/') c = '\\';
    if (total + size > dataSize)
      return fail("the entry \"" + path + "\" on line " + std::to_string(lineNo) + " runs past the end of the data file (" +
                  std::to_string(dataSize) + " bytes)");
    x.items.push_back({path, size});
    total += size;
  }
  return x;
}

void ExpectSameIndex(const std::string& text, uint64_t dataSize) {
  const Expected x = ReadByRules(text, dataSize);
  CatalogIndex index;
  std::string why;
  const bool ok = index.Parse(text, dataSize, why);
  ASSERT_EQ(ok, x.ok) << why << "\n" << text;
  if (!ok) {
    EXPECT_EQ(why, x.why);
    return;
  }
  ASSERT_EQ(index.Count(), x.items.size());
  uint64_t offset = 0;
  for (size_t i = 0; i < x.items.size(); ++i) {
    SCOPED_TRACE(x.items[i].path);
    const CatalogIndex::Entry& e = index.At(i);
    const std::string_view path = index.Path(i);
    ASSERT_EQ(path, x.items[i].path);
    EXPECT_EQ(index.EntrySize(i), x.items[i].size);
    EXPECT_EQ(e.offset, offset);
    offset += index.EntrySize(i);
    uint32_t nameStart = 0, stemEnd = 0;
    rudu::SplitInnerName(path, nameStart, stemEnd);
    EXPECT_EQ(e.nameStart, nameStart);
    EXPECT_EQ(e.stemEnd, stemEnd);
    EXPECT_EQ(e.stemHash, rudu::HashNoCase(path.substr(0, stemEnd)));
    EXPECT_TRUE(EqualNoCase(index.FolderPath(index.EntryFolder(i)), path.substr(0, nameStart ? nameStart - 1 : 0)));
    bool hidden = false;
    for (size_t j = i + 1; j < x.items.size(); ++j) hidden = hidden || EqualNoCase(x.items[j].path, path);
    EXPECT_EQ(index.IsLive(i), !hidden);
    if (hidden) {
      EXPECT_GT(index.Find(path), static_cast<long>(i));
    } else {
      EXPECT_EQ(index.Find(path), static_cast<long>(i));
    }
  }
  // The slots sorted for the file system's index: every entry once, in the part of its
  // hash's top byte, in the order of the entries within a part; and each entry's folder.
  std::vector<int> seen(index.Count(), 0);
  for (size_t b = 0; b < CatalogIndex::kSlotParts; ++b) {
    uint32_t last = 0;
    for (size_t j = 0; j < index.SlotPartSize(b); ++j) {
      const uint64_t slot = index.SlotPart(b)[j];
      const uint32_t i = ~static_cast<uint32_t>(slot);
      ASSERT_LT(i, index.Count());
      ++seen[i];
      EXPECT_EQ(slot >> 32, index.At(i).stemHash >> 32);
      EXPECT_EQ(index.At(i).stemHash >> 56, b);
      if (j > 0) {
        EXPECT_GT(i, last);
      }
      last = i;
    }
  }
  std::vector<uint32_t> perFolder(index.FolderCount(), 0);
  for (size_t i = 0; i < index.Count(); ++i) {
    EXPECT_EQ(seen[i], 1);
    ++perFolder[index.EntryFolder(i)];
  }
  for (size_t k = 0; k < index.FolderCount(); ++k) EXPECT_EQ(index.FolderHoldsEntries(k), perFolder[k] != 0);
  // Folders are distinct without regard to case.
  for (size_t a = 0; a < index.FolderCount(); ++a)
    for (size_t b = a + 1; b < index.FolderCount(); ++b) EXPECT_FALSE(EqualNoCase(index.FolderPath(a), index.FolderPath(b)));
}

std::string Filler(size_t lines) {
  std::string s;
  for (size_t i = 0; i < lines; ++i) s += "types\\filler" + std::to_string(i) + ".txt 1\n";
  return s;
}

TEST(IndexBuildTest, CatalogLinesAreReadAsTheRulesSay) {
  // Lines around the quick path's limits (63 bytes, eight digits) and the refused
  // forms, each followed by enough lines that the quick path may read it.
  const std::string name62 = std::string(50, 'a') + "\\bc.defgh";
  const std::vector<std::string> lines = {
      "types\\TLaser.txt 12", "Types/Sub/TShips.pck 7", "a.b.c 1", "x\\.hidden 1", "x\\y.\\z 1", "x\\y..z.t 1",
      ".a\\b 1", "noext 0", "A B\\c d.txt 3", name62 + " 1", name62 + "ij 1", name62 + "ijk 1", name62 + " 12345678",
      name62 + " 123456789", "p.txt 99999999", "p.txt 123456789", "types\\TLaser.txt 2\r", "\xc3\xa9t\xc3\xa9\\x.txt 1",
      "dup\\X.txt 1", "DUP\\x.TXT 2",
      // refused
      "\\abs.txt 1", "/abs.txt 1", "c:\\x 1", "a\\\\b 1", "a//b 1", "a\\ 1", "a\\.\\b 1", "a\\..\\b 1", ".. 1", ". 1",
      "a\\.. 1", "ctl\x01.txt 1", "del\x7f.txt 1", "tab\tx 1", "nosize", "trailing 1 ", " 1", "x 1a", "x 12x4",
      "x 2147483647", "x 2147483648", "x 99999999999", "cr\rinside 1",
  };
  const std::string head = "data.dat\n" + Filler(3);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ExpectSameIndex(head + line + "\n" + Filler(4), uint64_t{1} << 40);
    ExpectSameIndex(head + line + "\n", uint64_t{1} << 40);  // near the end of the text
    ExpectSameIndex(head + line, uint64_t{1} << 40);         // the last line without its end
  }
  // A size past the end of the data file, found by either path.
  ExpectSameIndex(head + "big.txt 50\n" + Filler(4), 52);
  ExpectSameIndex(head + "big.txt 49\n" + Filler(4), 52);
}

// The entry list is made before the lines are read, from how long the first lines
// are: lines far shorter further on, or far longer, still give every entry as it stands.
TEST(IndexBuildTest, CatalogsWhoseLinesChangeLengthAreReadWhole) {
  std::string longLines, shortLines;
  for (int i = 0; i < 300; ++i) longLines += "types\\" + std::string(230, static_cast<char>('a' + i % 26)) + std::to_string(i) + ".txt 3\n";
  for (int i = 0; i < 5000; ++i) shortLines += "s\\" + std::to_string(i) + " 1\n";
  for (const std::string& text : {"data.dat\n" + longLines + shortLines, "data.dat\n" + shortLines + longLines,
                                  "data.dat\n" + longLines + shortLines + longLines + "x 2"}) {
    SCOPED_TRACE(text.size());
    ExpectSameIndex(text, uint64_t{1} << 40);
    if (HasFatalFailure()) return;
  }
  // Nothing but a data file's name, and a single entry without a line end.
  ExpectSameIndex("data.dat\n", 0);
  ExpectSameIndex("data.dat\nx 0", 0);
}

// A stem's hash is HashNoCase's whatever the folder lines before it kept: folders of
// one length and last byte taking turns, one folder spelt in other cases, names
// whose stems change length, names at the top and lines read either way.
TEST(IndexBuildTest, StemHashesFollowHashNoCaseAcrossTheFoldersOfLastLines) {
  const std::vector<std::string> folders = {"objects\\cut\\c01", "OBJECTS\\Cut\\C01", "objects\\cut\\d01",
                                            "objectsX\\ut\\c01", "types", "TYPES", "t", "abcdefg",
                                            "abcdefgh\\ijklmnop", "ABCDEFGH\\IJKLMNOP\\q"};
  const std::vector<std::string> names = {"e1.txt", "e12.txt", "e123", "E1.TXT", "longer-name-of-a-file.bod",
                                          "x", ".dot", "n.a.b", std::string(40, 'z') + ".txt"};
  std::string text = "data.dat\n";
  for (size_t k = 0; k < 600; ++k) {
    const std::string& name = names[(k * 7 + k / 5) % names.size()];
    text += (k % 11 == 0 ? name : folders[(k * 3 + k / 4) % folders.size()] + "\\" + name) + " 1\n";
  }
  ExpectSameIndex(text, uint64_t{1} << 40);
}

// A NUL byte anywhere makes the text binary data, not an index, whatever else is
// wrong with it and wherever it lies.
TEST(IndexBuildTest, ANulByteAnywhereIsBinaryData) {
  using namespace std::string_literals;
  const std::string binary = "it is not a catalog index (it holds binary data)";
  const std::string sound = "data.dat\n" + Filler(5000);
  const std::vector<std::string> texts = {
      sound + "late\0.txt 1\n"s,
      sound + "x 1\0\n"s + Filler(3),
      "data.dat\nfirst.txt 1\n\0\n"s + Filler(3),
      "data.dat\nno size here\n"s + Filler(100) + "z\0 1\n"s,
      sound + "\n\n\0"s,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    CatalogIndex index;
    std::string why;
    EXPECT_FALSE(index.Parse(text, uint64_t{1} << 40, why));
    EXPECT_EQ(why, binary);
  }
}

TEST(IndexBuildTest, RandomCatalogLinesAreReadAsTheRulesSay) {
  std::mt19937 rng(1234);
  const std::string alphabet = "aBz09._-\\/ \\\\..:\x01\x7f\xe9\r";
  for (int round = 0; round < 3000; ++round) {
    std::string text = "data.dat\n";
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int l = 0; l < count; ++l) {
      const size_t length = rng() % 72;
      std::string path;
      for (size_t i = 0; i < length; ++i) {
        // Mostly letters, so that many lines are sound.
        path += rng() % 4 ? "abcXYZ019"[rng() % 9] : alphabet[rng() % alphabet.size()];
      }
      const int digits = static_cast<int>(rng() % 11);
      std::string size;
      for (int d = 0; d < digits; ++d) size += static_cast<char>('0' + rng() % 10);
      text += path + (rng() % 8 ? " " : "") + size + (rng() % 5 ? "\n" : "\r\n");
    }
    text += Filler(rng() % 2 ? 4 : 0);
    SCOPED_TRACE(round);
    ExpectSameIndex(text, uint64_t{1} << 40);
    if (HasFatalFailure()) return;
  }
}

// The word-at-a-time folding against the byte-at-a-time definition.
uint64_t HashByBytes(std::string_view s) {
  uint64_t h = 0x243f6a8885a308d3ULL ^ s.size();
  for (size_t i = 0; i < s.size(); i += 8) {
    uint64_t w = 0;
    for (size_t k = 0; k < 8 && i + k < s.size(); ++k)
      w |= static_cast<uint64_t>(static_cast<unsigned char>(FoldCase(s[i + k]))) << (8 * k);
    h ^= w;
    h *= 0x9e3779b97f4a7c15ULL;
    h ^= h >> 29;
  }
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ULL;
  return h ^ (h >> 32);
}

TEST(IndexBuildTest, CaseFoldedHashAndComparisonFollowTheByteRules) {
  std::mt19937 rng(99);
  for (int round = 0; round < 20000; ++round) {
    const size_t n = rng() % 40;
    std::string a, b;
    for (size_t i = 0; i < n; ++i) a += static_cast<char>(rng() % 4 ? "aZ@[`{09\\"[rng() % 9] : static_cast<char>(rng()));
    b = a;
    if (n && rng() % 2) b[rng() % n] ^= static_cast<char>(1 << (rng() % 8));
    for (char& c : b)
      if (rng() % 3 == 0) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < n; ++i) same = FoldCase(a[i]) == FoldCase(b[i]);
    ASSERT_EQ(EqualNoCase(a, b), same) << a << " / " << b;
    ASSERT_EQ(rudu::HashNoCase(a), HashByBytes(a));
    if (same) {
      ASSERT_EQ(rudu::HashNoCase(a), rudu::HashNoCase(b));
    }
  }
}

}  // namespace
