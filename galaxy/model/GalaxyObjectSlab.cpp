#include "galaxy/model/GalaxyObjectSlab.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace kzgalaxy::slab {

namespace {

// Blocks are aligned to their size, so that a place finds its block from its address.
// They are mapped from the system directly: a block's pages take memory only once a
// place on them is handed out, so a large block costs a small map nothing.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kGrain = 8;
constexpr std::size_t kClasses = kMostBytes / kGrain + 1;
// The free blocks kept for the next objects of a size: as many as a large map fills (one
// of 100,000 objects fills 12, of 400,000 about 50), so that a map opened again, or the
// next one, finds its places ready rather than fresh pages to be faulted in one by one
// (as the heap keeps what a program frees for what it asks for next).
constexpr std::uint32_t kKeptBlocks = 128;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCheckedHeap = true;
#else
constexpr bool kCheckedHeap = false;
#endif
#else
constexpr bool kCheckedHeap = false;
#endif

struct Block {
  Block* prev;  // in the pool's list of blocks with room
  Block* next;
  void* free;   // places given back, each holding the next
  char* fresh;  // the first place never handed out
  char* end;
  std::uint32_t used;  // places handed out and not given back
  bool listed;         // in the list of blocks with room
  char* Places() noexcept { return reinterpret_cast<char*>(this) + kHeader; }
  static constexpr std::size_t kHeader = 64;
};
static_assert(sizeof(Block) <= Block::kHeader);

// One pool for each size (rounded up to the grain).
struct Pool {
  std::atomic_flag lock;
  Block* room;   // the blocks with a free place, the one given to last first
  Block* spare;  // blocks with no place in use, kept for the next objects (through `next`)
  std::uint32_t spares;

  void Lock() noexcept {
    while (lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  void Unlock() noexcept { lock.clear(std::memory_order_release); }

  void List(Block* b) noexcept {
    b->prev = nullptr;
    b->next = room;
    if (room) room->prev = b;
    room = b;
    b->listed = true;
  }
  void Unlist(Block* b) noexcept {
    if (b->prev)
      b->prev->next = b->next;
    else
      room = b->next;
    if (b->next) b->next->prev = b->prev;
    b->listed = false;
  }
};

// Constant-initialised and never destroyed: objects may be freed while the program ends.
constinit Pool pools[kClasses] = {};

Block* NewBlock(std::size_t size) {
  // Twice the size mapped, and what lies outside the aligned block given back.
  void* raw = ::mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kBlockBytes - 1) & ~(kBlockBytes - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  if (const std::size_t after = start + 2 * kBlockBytes - (aligned + kBlockBytes))
    ::munmap(reinterpret_cast<void*>(aligned + kBlockBytes), after);
  Block* b = reinterpret_cast<Block*>(aligned);
  b->free = nullptr;
  b->fresh = b->Places();
  b->end = b->Places() + (kBlockBytes - Block::kHeader) / size * size;
  b->used = 0;
  b->listed = false;
  return b;
}

std::size_t Rounded(std::size_t size) noexcept { return (size + kGrain - 1) / kGrain * kGrain; }

}  // namespace

void* Take(std::size_t size) {
  // Under the address checker each place is an allocation of its own, so that it checks
  // every object's bounds and lifetime and the leak checker sees what objects hold.
  if constexpr (kCheckedHeap) return ::operator new(size);
  const std::size_t step = Rounded(size);
  Pool& pool = pools[step / kGrain];
  pool.Lock();
  Block* b = pool.room;
  if (!b) {
    if (pool.spare) {
      b = pool.spare;
      pool.spare = b->next;
      --pool.spares;
    } else {
      try {
        b = NewBlock(step);
      } catch (...) {
        pool.Unlock();
        throw;
      }
    }
    pool.List(b);
  }
  void* place;
  if (b->free) {
    place = b->free;
    b->free = *static_cast<void**>(place);
  } else {
    place = b->fresh;
    b->fresh += step;
  }
  ++b->used;
  if (!b->free && b->fresh == b->end) pool.Unlist(b);
  pool.Unlock();
  return place;
}

void Give(void* place, std::size_t size) noexcept {
  if constexpr (kCheckedHeap) return ::operator delete(place);
  Pool& pool = pools[Rounded(size) / kGrain];
  Block* b = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(place) & ~(kBlockBytes - 1));
  pool.Lock();
  *static_cast<void**>(place) = b->free;
  b->free = place;
  if (--b->used == 0) {
    // Every place free: the block is kept for the next objects (as the heap keeps what
    // a program frees), or goes back to the system once enough are kept.
    if (b->listed) pool.Unlist(b);
    b->free = nullptr;
    b->fresh = b->Places();
    if (pool.spares == kKeptBlocks) {
      pool.Unlock();
      ::munmap(b, kBlockBytes);
      return;
    }
    b->next = pool.spare;
    pool.spare = b;
    ++pool.spares;
  } else if (!b->listed) {
    pool.List(b);
  }
  pool.Unlock();
}

}  // namespace kzgalaxy::slab
