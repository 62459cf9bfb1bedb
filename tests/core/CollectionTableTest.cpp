// The size of a collection's key table: made for a known count it is just as large as
// the count needs (at most three quarters full, whole 4 KiB pages from one page on), and
// grown one key at a time it at least doubles. Tables of any such size find, replace
// and lose their keys as they should, also where a probe runs past the last slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/Collection.h"
#include "core/PagePool.h"

namespace {

using kz::Collection;
using kz::KeyTableGrowth;
using kz::KeyTableSizeFor;

TEST(CollectionTable, SizedForItsCount) {
  struct Case {
    size_t keys, slots;
  };
  const Case cases[] = {
      {0, 16},        {1, 16},      {12, 16},     // the least table
      {13, 18},       {14, 19},     {15, 20},     // keys * 4 / 3, rounded up
      {300, 400},     {383, 511},                 // less than a page of slots
      {384, 512},     {385, 1024},  {768, 1024},  // whole pages of 512 slots
      {200000, 266752},                           // 266,667 slots, 521 pages
      {2000000, 2667008},                         // 2,666,667 slots, 5,209 pages
  };
  for (const Case& c : cases) EXPECT_EQ(KeyTableSizeFor(c.keys), c.slots) << c.keys;
  // Every count: at most three quarters full, never more than a page past the least
  // size that is, and never smaller for more keys.
  size_t before = 0;
  for (size_t keys = 0; keys < 20000; ++keys) {
    const size_t slots = KeyTableSizeFor(keys);
    const size_t least = std::max<size_t>(16, (keys * 4 + 2) / 3);
    ASSERT_GE(slots * 3, keys * 4) << keys;
    ASSERT_GE(slots, least) << keys;
    ASSERT_LT(slots - least, 512u) << keys;
    ASSERT_GE(slots, before) << keys;
    before = slots;
  }
}

TEST(CollectionTable, GrownOneKeyAtATimeItAtLeastDoubles) {
  struct Case {
    size_t size, keys, grown;
  };
  const Case cases[] = {
      {0, 1, 16},            // the first key
      {16, 13, 32},          // twice the slots
      {32, 25, 64},
      {200, 151, 400},
      {400, 301, 1024},      // twice, in whole pages
      {266752, 200065, 533504},
      {16, 100, 134},        // a table reserved short of what one step needs
  };
  for (const Case& c : cases) EXPECT_EQ(KeyTableGrowth(c.size, c.keys), c.grown) << c.size << " " << c.keys;
  // Adding keys one at a time moves the table O(log n) times.
  size_t size = 0, moves = 0;
  for (size_t keys = 1; keys <= 1000000; ++keys) {
    if (keys * 4 > size * 3) {
      size = KeyTableGrowth(size, keys);
      ++moves;
    }
  }
  EXPECT_LE(moves, 20u);
}

// Collections of many sizes, made at once, reserved and added to, or added to one key
// at a time: every key is found under any case, and keys removed in a random order
// leave every other one findable.
TEST(CollectionTable, TablesOfEverySizeFindAndLoseTheirKeys) {
  std::mt19937 random(7);
  for (size_t n : {size_t{1}, size_t{12}, size_t{13}, size_t{40}, size_t{383}, size_t{385}, size_t{1000}, size_t{3001}}) {
    std::vector<std::string> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = "Key" + std::to_string(i * 7919 % 100003);
    for (int way = 0; way < 3; ++way) {
      Collection<size_t> c;
      if (way == 0) {
        c.AssignAll(n, [&](size_t i) { return std::pair<size_t, std::string_view>(i, keys[i]); });
      } else {
        if (way == 1) c.Reserve(n);
        for (size_t i = 0; i < n; ++i) c.Add(i, keys[i]);
      }
      std::map<std::string, size_t> left;
      for (size_t i = 0; i < n; ++i) left[keys[i]] = i;
      auto allFound = [&] {
        bool found = true;
        for (const auto& [key, value] : left) {
          std::string upper = key;
          std::transform(upper.begin(), upper.end(), upper.begin(), [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; });
          const size_t* at = c.Find(upper);
          found = found && at && *at == value;
        }
        return found;
      };
      ASSERT_TRUE(allFound()) << n << " way " << way;
      std::vector<std::string> order(keys);
      std::shuffle(order.begin(), order.end(), random);
      for (size_t r = 0; r < n; ++r) {
        c.Remove(order[r]);
        left.erase(order[r]);
        ASSERT_EQ(c.Find(order[r]), nullptr) << n << " way " << way;
        // Every key left, after each of the first few hundred removals and the last.
        if (r < 300 || r + 1 == n) {
          ASSERT_TRUE(allFound()) << n << " way " << way << " after " << r + 1 << " removals";
        }
      }
      EXPECT_EQ(c.Count(), 0) << n << " way " << way;
      c.Add(n, keys[0]);  // a key removed is free again
      EXPECT_EQ(c.Item(keys[0]), n);
    }
  }
}

// A large collection made at once holds its nodes and its key table, just as large as
// they need, and nothing more, until its order changes: then it lists its nodes in
// position order, and holds what it held before as well.
TEST(CollectionTable, MadeAtOnceItHoldsItsNodesAndKeysOnly) {
  constexpr size_t n = 200000;
  std::vector<std::string> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = std::to_string(i) + "k";
  const size_t before = kz::PagePool::InUse();
  Collection<int32_t> c;
  c.AssignAll(n, [&](size_t i) { return std::pair<int32_t, std::string_view>(static_cast<int32_t>(i), keys[i]); });
  // A node: the item, a key of 12 bytes and its position.
  const size_t nodes = kz::PagePool::RoundUp(n * (sizeof(int32_t) + 12 + 4));
  const size_t table = kz::PagePool::RoundUp(KeyTableSizeFor(n) * kz::kKeySlotBytes);
  EXPECT_EQ(kz::PagePool::InUse() - before, nodes + table);
  int32_t sum = 0, at = 0;
  bool inOrder = true;
  for (int32_t item : std::as_const(c)) {
    inOrder = inOrder && item == at++;
    sum += item & 1;
  }
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(sum, static_cast<int32_t>(n / 2));
  EXPECT_EQ(c.Item(static_cast<int32_t>(n)), static_cast<int32_t>(n - 1));
  EXPECT_EQ(c.PositionOf("77K"), 78);

  c.Remove(5);
  EXPECT_GE(kz::PagePool::InUse() - before, nodes + table + (n - 1) * sizeof(void*));
  EXPECT_EQ(c.Count(), static_cast<int32_t>(n - 1));
  EXPECT_EQ(c.Item(5), 5);
  EXPECT_EQ(c.Item(6), 6);
  EXPECT_EQ(c.PositionOf("77K"), 77);
  EXPECT_EQ(c.Find("4k"), nullptr);
  c.Add(-1, "first", 1);
  EXPECT_EQ(c.Item(1), -1);
  EXPECT_EQ(*(c.begin() + 1), 0);
  EXPECT_EQ(c.end() - c.begin(), static_cast<std::ptrdiff_t>(n));
}

}  // namespace
