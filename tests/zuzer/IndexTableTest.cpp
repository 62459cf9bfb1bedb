// The index's table, folders and walks: finds on several threads, how slots spread, the
// last spelling of a path winning, filters per folder, catalogs appended, a table taken
// again, walks started early or shared over threads, and the work shared with helpers.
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
using rudu::FoldCase;

// The table of a catalog's paths is made by the first find; threads that ask at once
// (a shared catalog opened from several places) get the same answers.
TEST(IndexBuildTest, ThreadsFindingInAFreshCatalogAtOnceAgree) {
  // Lines 3000 to 3999 repeat the paths of lines 0 to 999: the later line is found.
  const auto path = [](int e, bool upper) {
    return std::string(upper ? "OBJECTS\\M" : "objects\\m") + std::to_string(e % 9) + (upper ? "\\E" : "\\e") +
           std::to_string(e) + (upper ? ".BOD" : ".bod");
  };
  std::string text = "c.dat\n";
  for (int i = 0; i < 4000; ++i) text += path(i % 3000, false) + " 0\n";
  for (int round = 0; round < 5; ++round) {
    CatalogIndex index;
    std::string why;
    ASSERT_TRUE(index.Parse(text, 0, why)) << why;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int e = t; e < 3000; e += 4)
          if (index.Find(path(e, true)) != (e < 1000 ? e + 3000 : e)) ++wrong;
      });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(index.IsLive(5));
    EXPECT_TRUE(index.IsLive(3005));
  }
}

// Table slots come from a hash's low bits: texts that differ only in their last bytes
// (as paths in one folder do) must spread over them, not pile into a few neighbours.
TEST(IndexBuildTest, TextsDifferingOnlyInTheirLastBytesSpreadOverTheSlots) {
  const std::vector<std::string> stems = {"maps\\c", "types\\e0", "objects\\cut\\c01\\e", "t\\44", "ab"};
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    std::vector<bool> used(1024);
    size_t distinct = 0;
    for (int i = 0; i < 1000; ++i) {
      char tail[8];
      std::snprintf(tail, sizeof tail, "%04d", i);
      const size_t slot = rudu::HashNoCase(stem + tail) & 1023;
      distinct += used[slot] ? 0 : 1;
      used[slot] = true;
    }
    EXPECT_GT(distinct, 550u);  // about 632 for a random spread
  }
}

std::shared_ptr<const CatalogIndex> Catalog(const std::vector<std::string>& paths, const std::string& name = "c.dat") {
  std::string text = name + "\n";
  for (const std::string& p : paths) text += p + " 0\n";
  auto index = std::make_shared<CatalogIndex>();
  std::string why;
  EXPECT_TRUE(index->Parse(text, 0, why)) << why;
  return index;
}

// Many lines of one stem path crowd one part of the table past the room an even
// spread gives it: the last spelling of each path still wins, over catalogs and
// within one, and every other path stays found.
TEST(IndexBuildTest, ManyLinesOfOneStemPathKeepTheirOrder) {
  const auto spelt = [](const std::string& name, int k) {
    std::string out = name;
    for (size_t i = 0; i < out.size() && i < 12; ++i)
      if ((k >> i) & 1) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    return out;
  };
  std::vector<std::string> low, high;
  for (int k = 0; k < 1500; ++k) {
    low.push_back("dup\\" + spelt("abcdefghijkl", k) + ".txt");
    low.push_back("dup\\" + spelt("abcdefghijkl", k + 7) + ".bod");
    if (k % 10 == 0) low.push_back("other\\f" + std::to_string(k) + ".txt");
  }
  for (int k = 0; k < 700; ++k) high.push_back("dup\\" + spelt("abcdefghijkl", 2000 + k) + ".txt");
  zuzer::EntryIndex index;
  index.AddCatalog(Catalog(low));
  index.AddCatalog(Catalog(high, "mod.dat"));
  index.Finish();
  EXPECT_EQ(index.FileCount(), 2u + 150u);
  std::vector<zuzer::FindRecord> r;
  index.Find("dup", "abcdefghijkl", r);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, spelt("abcdefghijkl", 2699) + ".txt");  // the higher catalog first, its last line
  EXPECT_EQ(r[1].name, spelt("abcdefghijkl", 1506) + ".bod");
  for (int k = 0; k < 1500; k += 10) {
    index.Find("other", "f" + std::to_string(k) + ".txt", r);
    ASSERT_EQ(r.size(), 1u) << k;
  }
}

// Every file of the index, walked through finds.
std::vector<std::string> AllFiles(const zuzer::EntryIndex& index, const std::string& folder = "") {
  std::vector<std::string> out;
  std::vector<zuzer::FindRecord> records;
  index.Find(folder, "*", records);
  for (const zuzer::FindRecord& r : records) {
    const std::string full = folder.empty() ? r.name : folder + "\\" + r.name;
    if (r.kind == 2) {
      for (const std::string& f : AllFiles(index, full)) out.push_back(f);
    } else {
      out.push_back(full);
    }
  }
  return out;
}

class IndexBuildFolderTest : public kztest::TempFolderTest {};

TEST_F(IndexBuildFolderTest, FiltersDecidedPerFolderPassWhatEachPathWouldPass) {
  const std::vector<std::string> filters = {"types\\T*.txt", "maps\\*", "x?z\\*", "t\\44*", "README"};
  const std::vector<std::string> paths = {
      "types\\TLaser.txt", "types\\TShips.pck", "types\\sub\\Tq.txt", "types\\Ta.txt.bak", "maps\\a.xml",
      "maps\\deep\\b.xml", "MAPS\\c.xml", "mapsx\\d.xml", "xyz\\a", "xz\\a", "xAz\\deep\\b", "t\\440001.xml",
      "t\\450001.xml", "t\\44\\x.xml", "README", "README.txt", "other\\README"};
  std::vector<std::string> expected;
  for (const std::string& p : paths) {
    bool pass = false;
    for (const std::string& f : filters) pass = pass || zuzer::Wildcard::Match(f, p);
    if (pass) expected.push_back(p);
  }
  const auto sorted = [](std::vector<std::string> v) {
    for (std::string& s : v)
      for (char& c : s) c = FoldCase(c);
    std::sort(v.begin(), v.end());
    return v;
  };
  {
    zuzer::EntryIndex index(filters);
    index.AddCatalog(Catalog(paths));
    index.Finish();
    EXPECT_EQ(sorted(AllFiles(index)), sorted(expected));
    EXPECT_EQ(index.FileCount(), expected.size());
  }
  // The same on disk (one spelling of each path: the disk keeps letter case).
  for (const std::string& p : paths) {
    if (p == "MAPS\\c.xml") continue;
    std::string disk = p;
    for (char& c : disk)
      if (c == '\\') c = '/';
    kztest::WriteRaw(P(disk), "x");
  }
  expected.erase(std::remove_if(expected.begin(), expected.end(),
                                [](const std::string& p) { return p == "MAPS\\c.xml"; }),
                 expected.end());
  zuzer::EntryIndex index(filters);
  index.AddDisk(root);
  index.Finish();
  EXPECT_EQ(sorted(AllFiles(index)), sorted(expected));
}

TEST_F(IndexBuildFolderTest, FolderSpellingsHidingAndBackslashNamesOnDisk) {
  zuzer::EntryIndex index;
  // 01's only entry is hidden by 02: the folder is spelt as 02's live entry spells it.
  index.AddCatalog(Catalog({"TYPES\\a.txt"}, "01.dat"));
  index.AddCatalog(Catalog({"types\\A.TXT", "Types\\b.txt", "dup\\x.txt", "DUP\\X.txt"}, "02.dat"));
  kztest::WriteRaw(P("types/c.txt"), "c");
  kztest::WriteRaw(P("types/back\\slash.txt"), "never addressable");
  index.AddDisk(root);
  index.Finish();
  std::vector<zuzer::FindRecord> r;
  index.Find("", "*", r);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "DUP");  // "dup\x.txt" is hidden by the later line
  EXPECT_EQ(r[1].name, "types");
  EXPECT_EQ(r[1].path, root + "/types");  // on disk
  EXPECT_EQ(r[0].path, "::DUP");          // catalogs read from memory have no file name
  index.Find("TYPES", "*", r);
  std::vector<std::string> names;
  for (const auto& f : r) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "c.txt"}));
  index.Find("dup", "x", r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "X.txt");  // the later line of the catalog
  EXPECT_EQ(index.FileCount(), 4u);
}

TEST(IndexBuildTest, AppendedCatalogsGrowTheTableAndHideWhatTheyReplace) {
  zuzer::EntryIndex index;
  index.AddCatalog(Catalog({"types\\TLaser.txt", "types\\TShips.txt"}));
  index.Finish();
  std::vector<std::string> many;
  for (int i = 0; i < 5000; ++i) many.push_back("objects\\m" + std::to_string(i % 13) + "\\e" + std::to_string(i) + ".bod");
  many.push_back("TYPES\\tlaser.TXT");
  index.AddCatalog(Catalog(many, "mod.dat"));
  index.Finish();
  EXPECT_EQ(index.FileCount(), 5002u);
  std::vector<zuzer::FindRecord> r;
  for (int i = 0; i < 5000; i += 97) {
    index.Find("objects\\m" + std::to_string(i % 13), "E" + std::to_string(i), r);
    ASSERT_EQ(r.size(), 1u) << i;
    EXPECT_EQ(r[0].name, "e" + std::to_string(i) + ".bod");
  }
  index.Find("types", "TLaser", r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "tlaser.TXT");
}

// A catalog that names no file (only its data file's line) adds nothing, before,
// between or after catalogs that do, and leaves what they hold found.
TEST(IndexBuildTest, ACatalogWithoutEntriesAddsNothing) {
  zuzer::EntryIndex index;
  index.AddCatalog(Catalog({}, "01.dat"));
  index.AddCatalog(Catalog({"types\\TLaser.txt", "types\\TShips.txt"}, "02.dat"));
  index.AddCatalog(Catalog({}, "03.dat"));
  index.Finish();
  index.AddCatalog(Catalog({}, "04.dat"));
  index.Finish();
  EXPECT_EQ(index.FileCount(), 2u);
  std::vector<zuzer::FindRecord> r;
  index.Find("types", "TShips", r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "TShips.txt");
}

// The folders are made by the first find after Finish, from the layers Finish
// indexed: finds on several threads at once each see them whole (made once, with the
// helpers a large index takes), a layer added but not yet finished stays out, and
// the next Finish makes them anew with it.
TEST(IndexBuildTest, FoldersAreMadeByTheFirstFindsFromTheFinishedLayers) {
  std::vector<std::string> paths;
  for (int i = 0; i < 40000; ++i) paths.push_back("objects\\m" + std::to_string(i % 50) + "\\e" + std::to_string(i) + ".bod");
  zuzer::EntryIndex index;
  index.AddCatalog(Catalog(paths));
  index.Finish();
  const auto listed = [&index](const std::string& folder) {
    std::vector<zuzer::FindRecord> r;
    index.Find(folder, "*", r);
    return r.size();
  };
  std::vector<size_t> seen(4);
  std::vector<std::thread> finders;
  for (size_t t = 0; t < seen.size(); ++t) finders.emplace_back([&, t] { seen[t] = listed("objects\\m" + std::to_string(t)); });
  for (auto& th : finders) th.join();
  EXPECT_EQ(seen, (std::vector<size_t>(4, 800)));
  EXPECT_EQ(listed("objects"), 50u);

  zuzer::EntryIndex fresh;
  fresh.AddCatalog(Catalog({"types\\a.txt"}));
  fresh.Finish();
  fresh.AddCatalog(Catalog({"types\\b.txt", "maps\\m.xml"}, "mod.dat"));
  std::vector<zuzer::FindRecord> r;
  fresh.Find("", "*", r);  // the first find: only the finished layer
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "types");
  EXPECT_EQ(fresh.FileCount(), 1u);
  fresh.Finish();
  fresh.Find("types", "*", r);
  EXPECT_EQ(r.size(), 2u);
  EXPECT_EQ(fresh.FileCount(), 3u);
}

// A first table is taken as its memory was, often a table let go of just before: the
// slots an earlier index left there must never be found in the next one.
TEST(IndexBuildTest, ATableTakenAgainHoldsNothingOfTheIndexBefore) {
  const auto paths = [](const std::string& stem) {
    std::vector<std::string> out;
    for (int i = 0; i < 40000; ++i) out.push_back("objects\\" + stem + std::to_string(i % 40) + "\\e" + std::to_string(i) + ".bod");
    return out;
  };
  for (const char* stem : {"a", "b", "c"}) {
    for (size_t catalogs : {1u, 2u}) {  // one layer on this thread, or two with helpers
      zuzer::EntryIndex index;
      index.AddCatalog(Catalog(paths(stem)));
      if (catalogs == 2) index.AddCatalog(Catalog(paths(std::string(stem) + "x"), "x.dat"));
      index.Finish();
      EXPECT_EQ(index.FileCount(), 40000u * catalogs) << stem;
      std::vector<zuzer::FindRecord> r;
      for (int i = 0; i < 40000; i += 997) {
        index.Find(std::string("objects\\") + stem + std::to_string(i % 40), "e" + std::to_string(i), r);
        ASSERT_EQ(r.size(), 1u) << stem << " " << i;
        EXPECT_EQ(r[0].name, "e" + std::to_string(i) + ".bod");
      }
    }
  }
}

// A walk started before the catalogs are read (on another thread) gives the same index
// as one done in place; a walk of another folder is not taken for this one.
TEST_F(IndexBuildFolderTest, AWalkStartedEarlyGivesTheSameIndex) {
  kztest::WriteRaw(P("types/TShips.txt"), "disk");
  kztest::WriteRaw(P("types/sub/deep.txt"), "disk");
  kztest::WriteRaw(P("maps/x.xml"), "disk");
  for (int i = 0; i < 300; ++i) kztest::WriteRaw(P("objects/p" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".bod"), "x");
  kztest::WriteRaw(P("elsewhere/types/only-there.txt"), "x");
  const auto low = Catalog({"types\\TShips.txt", "types\\TLaser.txt", "maps\\y.xml"}, "01.dat");
  const auto high = Catalog({"TYPES\\tlaser.txt", "objects\\p1\\f1.bod"}, "02.dat");
  const auto build = [&](int how) {
    auto index = std::make_unique<zuzer::EntryIndex>(std::vector<std::string>{"types\\*", "maps\\*", "objects\\*"});
    if (how == 1) index->StartDisk(root);
    if (how == 2) index->StartDisk(P("elsewhere"));
    index->AddCatalog(low);
    index->AddCatalog(high);
    if (how != 0) index->IndexAdded();
    index->AddDisk(root);
    index->Finish();
    return index;
  };
  const auto inPlace = build(0);
  const std::vector<std::string> expected = AllFiles(*inPlace);
  // On disk: TShips, sub\deep, x.xml and the objects (not what lies in "elsewhere");
  // from the catalogs: 02's tlaser and y.xml.
  EXPECT_EQ(expected.size(), 3u + 300u + 2u);
  for (int how : {1, 2}) {
    SCOPED_TRACE(how);
    const auto early = build(how);
    EXPECT_EQ(AllFiles(*early), expected);
    EXPECT_EQ(early->FileCount(), inPlace->FileCount());
    std::vector<zuzer::FindRecord> r;
    early->Find("types", "TShips", r);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].path, root + "/types/TShips.txt");  // the disk hides the catalog
    early->Find("objects\\p1", "f1.bod", r);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].path, root + "/objects/p1/f1.bod");
  }
  // A walk nobody takes ends with its index.
  zuzer::EntryIndex dropped;
  dropped.StartDisk(root);
}

// The table of stem paths is made once for the catalogs and the folder walk started
// beside them: the walk's files go into room kept for them, not into a grown table
// (growing it moves every entry the catalogs put in). The index is the one built in
// place.
TEST_F(IndexBuildFolderTest, TheTableIsSizedOnceForCatalogsAndAWalkStartedEarly) {
  for (int i = 0; i < 30; ++i) kztest::WriteRaw(P("objects/p" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".bod"), "x");
  std::vector<std::string> paths;
  for (int i = 0; i < 500; ++i) paths.push_back("types\\e" + std::to_string(i) + ".txt");
  const auto catalog = Catalog(paths, "01.dat");
  const auto build = [&](bool early) {
    auto index = std::make_unique<zuzer::EntryIndex>();
    if (early) index->StartDisk(root);
    index->AddCatalog(catalog);
    if (early) index->IndexAdded();
    index->AddDisk(root);
    index->Finish();
    return index;
  };
  const auto inPlace = build(false);
  const auto early = build(true);
  EXPECT_EQ(early->FileCount(), 530u);
  EXPECT_EQ(AllFiles(*early), AllFiles(*inPlace));
  EXPECT_EQ(early->TableSizings(), 1u);
  EXPECT_EQ(inPlace->TableSizings(), 1u);
}

// Wide folders are walked by several threads; the result is still that of one walk in
// the order of the folders' names: of two folders spelt alike but for case, the one
// walked later (small letters sort after capitals) gives the file, and folders deeper
// than 64 levels are not read.
TEST_F(IndexBuildFolderTest, AWalkOverSeveralThreadsKeepsTheOrderOfOneWalk) {
  for (int k = 0; k < 40; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "%02d", k);
    for (int f = 0; f < 3; ++f) kztest::WriteRaw(P("objects/p" + std::string(name) + "/f" + std::to_string(f) + ".bod"), "small");
    if (k % 3 == 0) kztest::WriteRaw(P("objects/P" + std::string(name) + "/f1.bod"), "capital");
  }
  std::string chain = "objects/z";
  for (int d = 1; d <= 70; ++d) {
    kztest::WriteRaw(P(chain + "/f.txt"), "x");
    chain += "/d" + std::to_string(d);
  }
  for (int how : {0, 1}) {
    SCOPED_TRACE(how);
    zuzer::EntryIndex index({"objects\\*"});
    if (how == 1) index.StartDisk(root);
    index.AddDisk(root);
    index.Finish();
    std::vector<zuzer::FindRecord> r;
    for (int k = 0; k < 40; k += 3) {
      char name[8];
      std::snprintf(name, sizeof name, "%02d", k);
      index.Find("objects\\p" + std::string(name), "f1", r);
      ASSERT_EQ(r.size(), 1u) << k;
      EXPECT_EQ(r[0].path, root + "/objects/p" + name + "/f1.bod");
    }
    // objects is level 1 and z level 2: z and d1 to d62 are read, d63 and below not.
    size_t inChain = 0;
    for (const std::string& f : AllFiles(index)) inChain += f.rfind("objects\\z", 0) == 0 ? 1 : 0;
    EXPECT_EQ(inChain, 63u);
    EXPECT_EQ(index.FileCount(), 40u * 3u + 63u);
  }
}

// Work shared with helper threads: each item runs once, the caller returns only when
// all have run, and an item's error reaches the caller.
TEST(IndexBuildTest, SharedWorkRunsEachItemOnceAndPassesErrorsOn) {
  for (size_t helpers : {0u, 1u, 3u}) {
    SCOPED_TRACE(helpers);
    std::vector<std::atomic<int>> runs(500);
    zuzer::ShareWork(runs.size(), helpers, [&](size_t k) { ++runs[k]; });
    for (size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), 1) << k;
    std::atomic<int> ran{0};
    EXPECT_THROW(zuzer::ShareWork(64, helpers,
                                  [&](size_t k) {
                                    ++ran;
                                    if (k == 7) throw std::runtime_error("item 7");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
  }
}

// Runs `work` on this thread bound to the first `count` of the processors it may use
// (false when there are fewer), then gives the thread its processors back.
bool OnProcessors(size_t count, const std::function<void()>& work) {
  cpu_set_t all, some;
  if (::sched_getaffinity(0, sizeof all, &all) != 0 || static_cast<size_t>(CPU_COUNT(&all)) < count) return false;
  CPU_ZERO(&some);
  for (int c = 0, taken = 0; c < CPU_SETSIZE && static_cast<size_t>(taken) < count; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &some);
      ++taken;
    }
  if (::sched_setaffinity(0, sizeof some, &some) != 0) return false;
  work();
  ::sched_setaffinity(0, sizeof all, &all);
  return true;
}

// Helper threads are one fewer than the processors at hand: on one processor the
// build starts none.
TEST(IndexBuildTest, HelpersAreOneFewerThanTheProcessorsAtHand) {
  ASSERT_TRUE(OnProcessors(1, [] {
    EXPECT_EQ(zuzer::UsableProcessors(), 1u);
    EXPECT_EQ(zuzer::HelperThreads(3), 0u);
  }));
  if (!OnProcessors(3, [] {
        EXPECT_EQ(zuzer::UsableProcessors(), 3u);
        EXPECT_EQ(zuzer::HelperThreads(3), 2u);
        EXPECT_EQ(zuzer::HelperThreads(1), 1u);
        EXPECT_EQ(zuzer::HelperThreads(0), 0u);
      }))
    GTEST_SKIP() << "fewer than three processors";
}

// On one processor a walk asked for early is done at once, in place (its files are
// those on disk when it was asked for), the table is still sized once, and the index
// is the one built without it.
TEST_F(IndexBuildFolderTest, OnOneProcessorAnEarlyWalkIsDoneAtOnce) {
  for (int i = 0; i < 40; ++i) kztest::WriteRaw(P("objects/p" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".bod"), "x");
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) paths.push_back("types\\e" + std::to_string(i) + ".txt");
  const auto catalog = Catalog(paths, "01.dat");
  const auto inPlace = std::make_unique<zuzer::EntryIndex>();
  inPlace->AddCatalog(catalog);
  inPlace->AddDisk(root);
  inPlace->Finish();
  ASSERT_TRUE(OnProcessors(1, [&] {
    zuzer::EntryIndex early;
    early.StartDisk(root);
    kztest::WriteRaw(P("objects/late.bod"), "x");  // after the walk
    early.AddCatalog(catalog);
    early.IndexAdded();
    early.AddDisk(root);
    early.Finish();
    EXPECT_EQ(AllFiles(early), AllFiles(*inPlace));
    EXPECT_EQ(early.FileCount(), 340u);
    EXPECT_EQ(early.TableSizings(), 1u);
  }));
}

}  // namespace

// On one processor the folders are walked by one walk, without the split: the files,
// their order and which of two spellings wins are those of the split walk, folders
// beyond the depth bound are left out the same way, and an early walk agrees too.
TEST_F(IndexBuildFolderTest, AWalkOnOneProcessorGivesWhatTheSplitWalkGives) {
  for (int k = 0; k < 24; ++k) {
    const std::string name = std::to_string(k);
    for (int f = 0; f < 3; ++f) kztest::WriteRaw(P("objects/p" + name + "/f" + std::to_string(f) + ".bod"), "small");
    if (k % 3 == 0) kztest::WriteRaw(P("objects/P" + name + "/f1.bod"), "capital");
    kztest::WriteRaw(P("types/t" + name + ".txt"), "t");
  }
  std::string chain = "objects/z";
  for (int d = 1; d <= 70; ++d) {
    kztest::WriteRaw(P(chain + "/f.txt"), "x");
    chain += "/d" + std::to_string(d);
  }
  const auto build = [&](bool early, std::vector<std::string>& files, std::string& capitalPath) {
    zuzer::EntryIndex index({"objects\\*", "types\\t1*"});
    if (early) index.StartDisk(root);
    index.AddDisk(root);
    index.Finish();
    files = AllFiles(index);
    std::vector<zuzer::FindRecord> r;
    index.Find("objects\\p3", "f1", r);
    capitalPath = r.size() == 1 ? r[0].path : std::string();
  };
  std::vector<std::string> split, alone, aloneEarly;
  std::string splitPath, alonePath, aloneEarlyPath;
  build(false, split, splitPath);
  ASSERT_TRUE(OnProcessors(1, [&] {
    build(false, alone, alonePath);
    build(true, aloneEarly, aloneEarlyPath);
  }));
  EXPECT_EQ(splitPath, root + "/objects/p3/f1.bod");
  EXPECT_EQ(alonePath, splitPath);
  EXPECT_EQ(aloneEarlyPath, splitPath);
  EXPECT_EQ(alone, split);
  EXPECT_EQ(aloneEarly, split);
  EXPECT_EQ(split.size(), 24u * 3u + 63u + 11u);  // t1 and t10 to t19
}

// Many items are placed in ranges of the table at once, a slot whose probe runs past
// its range's end placed after them: the index is the one a single processor builds,
// whether both catalogs come at once or the second is appended to a built index, with
// paths of one catalog hidden by later lines and by the other catalog, stems shared by
// several extensions, and many stems whose hash puts them at the end of a range.
TEST(IndexBuildTest, ItemsPlacedInRangesAtOnceGiveTheIndexOfOnePlacing) {
  std::vector<std::string> edges;
  for (int n = 0; edges.size() < 1200; ++n) {
    const std::string stem = "objects\\edge\\x" + std::to_string(n);
    if (((rudu::HashNoCase(stem) >> 52) & 0xff) == 0xff) edges.push_back(stem);
  }
  std::vector<std::string> low, high;
  for (int i = 0; i < 40000; ++i) {
    low.push_back("objects\\m" + std::to_string(i % 13) + "\\e" + std::to_string(i) + ".bod");
    if (i % 5 == 0) low.push_back("objects\\m" + std::to_string(i % 13) + "\\e" + std::to_string(i) + ".txt");
    if (i % 7 == 0) low.push_back("OBJECTS\\M" + std::to_string(i % 13) + "\\E" + std::to_string(i) + ".BOD");
  }
  for (size_t k = 0; k < edges.size(); ++k) low.push_back(edges[k] + (k % 3 ? ".bod" : ".txt"));
  for (int i = 0; i < 35000; ++i)
    high.push_back((i % 2 ? "objects\\M" : "objects\\n") + std::to_string(i % 13) + "\\e" + std::to_string(i * 2) + ".bod");
  for (size_t k = 0; k < edges.size(); k += 2) high.push_back(edges[k] + ".BOD");
  const auto lowCat = Catalog(low, "01.dat"), highCat = Catalog(high, "02.dat");
  struct Seen {
    size_t files;
    std::vector<std::string> all;
    std::vector<std::string> found;
  };
  const auto build = [&](bool appended) {
    zuzer::EntryIndex index;
    index.AddCatalog(lowCat);
    if (appended) index.Finish();
    index.AddCatalog(highCat);
    index.Finish();
    Seen seen{index.FileCount(), AllFiles(index), {}};
    std::vector<zuzer::FindRecord> r;
    const auto find = [&](const std::string& folder, const std::string& mask) {
      index.Find(folder, mask, r);
      seen.found.push_back(folder + "|" + mask + ":");
      for (const zuzer::FindRecord& x : r) seen.found.back() += " " + x.name + "@" + x.path;
    };
    for (int i = 0; i < 40000; i += 37) {
      find("objects\\m" + std::to_string(i % 13), "E" + std::to_string(i));
      find("objects\\m" + std::to_string(i % 13), "e" + std::to_string(i) + ".bod");
    }
    for (size_t k = 0; k < edges.size(); k += 5) find("objects\\edge", edges[k].substr(edges[k].rfind('\\') + 1));
    return seen;
  };
  for (bool appended : {false, true}) {
    SCOPED_TRACE(appended);
    Seen one;
    ASSERT_TRUE(OnProcessors(1, [&] { one = build(appended); }));
    const Seen many = build(appended);
    EXPECT_EQ(many.files, one.files);
    EXPECT_EQ(many.all, one.all);
    EXPECT_EQ(many.found, one.found);
    // Four places looked at in one block or 16 bytes at a time: the same index.
    zuzer::EntryIndex::PlaceSlotsWide(false);
    const Seen narrow = build(appended);
    zuzer::EntryIndex::PlaceSlotsWide(true);
    EXPECT_EQ(narrow.files, one.files);
    EXPECT_EQ(narrow.all, one.all);
    EXPECT_EQ(narrow.found, one.found);
    // Every path once, whatever its case.
    std::set<std::string> paths;
    for (const auto* list : {&low, &high})
      for (std::string p : *list) {
        for (char& c : p) c = FoldCase(c);
        paths.insert(p);
      }
    EXPECT_EQ(one.files, paths.size());
    EXPECT_EQ(one.all.size(), paths.size());
  }
}
