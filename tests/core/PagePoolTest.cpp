// The page pool: blocks given back are handed out again for the same size, the bytes in
// use are counted, and vectors on it hold what they are given.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/PagePool.h"

namespace {

constexpr size_t kLarge = kz::PagePool::kLargePage;

// The bytes of [at, at + bytes) resident in memory; SIZE_MAX when any of it is not
// mapped.
size_t ResidentBytes(const void* at, size_t bytes) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((bytes + page - 1) / page);
  if (::mincore(const_cast<void*>(at), bytes, pages.data()) != 0) return SIZE_MAX;
  size_t resident = 0;
  for (unsigned char p : pages) resident += (p & 1) ? page : 0;
  return resident;
}

TEST(PagePool, BlocksComeBackForTheirSizeAlignedAndCounted) {
  constexpr size_t kSize = 2 * kz::PagePool::kLargePage;
  const size_t before = kz::PagePool::InUse();
  void* a = kz::PagePool::Take(kSize);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % kz::PagePool::kLargePage, 0u);
  EXPECT_EQ(kz::PagePool::InUse(), before + kSize);
  std::memset(a, 0x5a, kSize);
  kz::PagePool::Give(a, kSize);
  EXPECT_EQ(kz::PagePool::InUse(), before);

  void* other = kz::PagePool::Take(kSize + kz::PagePool::kLargePage);  // another size: a new block
  EXPECT_NE(other, a);
  void* again = kz::PagePool::Take(kSize);
  EXPECT_EQ(again, a);
  static_cast<char*>(again)[kSize - 1] = 1;  // writable to its last byte
  kz::PagePool::Give(again, kSize);
  kz::PagePool::Give(other, kSize + kz::PagePool::kLargePage);
  EXPECT_EQ(kz::PagePool::InUse(), before);

  EXPECT_EQ(kz::PagePool::RoundUp(1), kz::PagePool::kLargePage);
  EXPECT_EQ(kz::PagePool::RoundUp(kz::PagePool::kLargePage), kz::PagePool::kLargePage);
}

// A fresh block is advised for large pages over the whole large pages its caller fills
// only: the bytes past them are made resident a small page at a time, as they are
// touched, rather than a large page at once.
TEST(PagePool, AFreshBlockIsResidentNoFurtherThanItIsFilled) {
  struct Case {
    size_t size, used, large;
  };
  const Case cases[] = {
      {kLarge, 1, 0},
      {kLarge, kLarge, kLarge},
      {3 * kLarge, 2 * kLarge + 1, 2 * kLarge},
      {3 * kLarge, SIZE_MAX, 3 * kLarge},  // all of it
  };
  for (const Case& c : cases) EXPECT_EQ(kz::PagePool::LargePart(c.size, c.used), c.large) << c.size << " " << c.used;

  // A size no other test takes: a fresh block, filled to a little past its first large page.
  constexpr size_t kSize = 5 * kLarge;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t used = kLarge + 3 * page + 100;
  auto* at = static_cast<char*>(kz::PagePool::Take(kSize, used));
  std::memset(at, 0x5a, used);
  EXPECT_LE(ResidentBytes(at, kSize), kLarge + 4 * page);
  EXPECT_GE(ResidentBytes(at, kSize), used);
  at[kSize - 1] = 1;  // writable to its last byte all the same
  kz::PagePool::Give(at, kSize);
}

// A scratch buffer's pages go back to the system as it is freed; a small one is the heap's.
TEST(PagePool, ScratchBuffersAreGivenBackAtOnce) {
  constexpr size_t kBytes = 3 * kLarge + 12345;
  auto* at = static_cast<char*>(kz::AllocateScratch(kBytes));
  std::memset(at, 0x5a, kBytes);
  EXPECT_GE(ResidentBytes(at, kBytes), kBytes);
  kz::FreeScratch(at, kBytes);
  EXPECT_EQ(ResidentBytes(at, kBytes), SIZE_MAX);
  EXPECT_EQ(errno, ENOMEM);

  kz::ScratchVector<uint32_t> list(1000000);
  for (uint32_t i = 0; i < list.size(); ++i) list[i] = i * 3;
  EXPECT_EQ(list[999999], 2999997u);
  kz::ScratchVector<uint32_t> small(10, 7);
  EXPECT_EQ(small[9], 7u);
}

TEST(PagePool, LargeVectorsKeepTheirValuesAcrossGrowthAndReuse) {
  // 20 MiB: the vector grows from heap buffers into blocks of the pool.
  static_assert((5u << 20) * sizeof(uint32_t) > kz::kPooledFrom);
  for (int round = 0; round < 3; ++round) {
    const size_t inUse = kz::PagePool::InUse();
    kz::LargeVector<uint32_t> v;
    for (uint32_t i = 0; i < (5u << 20); ++i) v.push_back(i * 2654435761u + static_cast<uint32_t>(round));
    bool same = true;
    for (uint32_t i = 0; i < v.size(); ++i) same = same && v[i] == i * 2654435761u + static_cast<uint32_t>(round);
    EXPECT_TRUE(same) << "round " << round;
    EXPECT_GT(kz::PagePool::InUse(), inUse) << "round " << round;
  }
}

}  // namespace
