// The list of a record's cells (clsTXTObject::CellList in TXTObject.h).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "typefiles/TXTObject.h"

namespace {
// Sizes and capacities are stored as uint32_t, so no list holds more cells than this.
constexpr size_t kMostCells = std::numeric_limits<uint32_t>::max();
}

// Copies into a block of exactly o's size. If a cell copy throws, the cells already made are
// destroyed in reverse, the block is returned and the exception passes on.
clsTXTObject::CellList::CellList(const CellList& o, std::pmr::memory_resource* resource) : resource_(resource) {
  if (o.size_ == 0) return;
  auto* block = static_cast<Cell*>(resource_->allocate(size_t{o.size_} * sizeof(Cell), alignof(Cell)));
  size_t made = 0;
  try {
    for (; made < o.size_; ++made) ::new (static_cast<void*>(block + made)) Cell(o.cells_[made]);
  } catch (...) {
    while (made > 0) block[--made].~Cell();
    resource_->deallocate(block, size_t{o.size_} * sizeof(Cell), alignof(Cell));
    throw;
  }
  cells_ = block;
  size_ = capacity_ = o.size_;
}

// The copy is built in this list's resource and swapped in, so a throwing copy leaves this list
// unchanged and its resource stays the same.
clsTXTObject::CellList& clsTXTObject::CellList::operator=(const CellList& o) {
  if (this != &o) {
    CellList copy(o, resource_);
    swap(copy);
  }
  return *this;
}

clsTXTObject::CellList& clsTXTObject::CellList::operator=(CellList&& o) {
  if (this == &o) return *this;
  // With the same resource the block is taken whole. Otherwise each cell is moved into a block
  // from this list's resource, and o is emptied but keeps its block.
  if (SameResource(o)) {
    Free();
    cells_ = o.cells_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.cells_ = nullptr;
    o.size_ = o.capacity_ = 0;
    return *this;
  }
  // Cells do not throw when moved.
  CellList moved(resource_);
  moved.reserve(o.size_);
  for (Cell& c : o) ::new (static_cast<void*>(moved.cells_ + moved.size_++)) Cell(std::move(c));
  swap(moved);
  o.clear();
  return *this;
}

void clsTXTObject::CellList::resize(size_t n) {
  if (n <= size_) {
    while (size_ > n) pop_back();
    return;
  }
  // Example: size 3, capacity 3 and n 10 give Grow(7), which reallocates to 3 + max(3, 7) = 10
  // cells.
  if (n > capacity_) Grow(n - size_);
  for (Cell* c = cells_ + size_; c != cells_ + n; ++c) ::new (static_cast<void*>(c)) Cell();
  size_ = static_cast<uint32_t>(n);
}

void clsTXTObject::CellList::reserve(size_t n) {
  if (n > kMostCells) throw std::length_error("clsTXTObject: too many values");
  if (n > capacity_) Reallocate(n);
}

void clsTXTObject::CellList::shrink_to_fit() {
  // With no cells this reallocates to zero, returning the block and leaving the pointer null.
  if (capacity_ > size_) Reallocate(size_);
}

void clsTXTObject::CellList::clear() noexcept {
  while (size_ > 0) pop_back();
}

void clsTXTObject::CellList::InsertEmpty(size_t at, size_t count) {
  if (count == 0) return;
  // Example: size 4, capacity 4, InsertEmpty(1, 2) grows to 8, moves cells 3, 2, 1 to 5, 4, 3,
  // makes empty cells at 1 and 2, and ends with size 6.
  if (count > capacity_ - size_) Grow(count);
  // The cells from `at` on move up by count, from the last one down (moves do not throw).
  for (size_t i = size_; i-- > at;) {
    ::new (static_cast<void*>(cells_ + i + count)) Cell(std::move(cells_[i]));
    cells_[i].~Cell();
  }
  for (size_t i = at; i < at + count; ++i) ::new (static_cast<void*>(cells_ + i)) Cell();
  size_ += static_cast<uint32_t>(count);
}

void clsTXTObject::CellList::Erase(size_t at, size_t count) noexcept {
  if (count == 0) return;
  // The erased cells are destroyed first, then the tail shifts down over the gap.
  for (size_t i = at; i < at + count; ++i) cells_[i].~Cell();
  for (size_t i = at + count; i < size_; ++i) {
    ::new (static_cast<void*>(cells_ + i - count)) Cell(std::move(cells_[i]));
    cells_[i].~Cell();
  }
  size_ -= static_cast<uint32_t>(count);
}

void clsTXTObject::CellList::swap(CellList& o) noexcept {
  std::swap(cells_, o.cells_);
  std::swap(size_, o.size_);
  std::swap(capacity_, o.capacity_);
  // The resource goes with the block, so a list frees its block through the resource that
  // allocated it.
  std::swap(resource_, o.resource_);
}

void clsTXTObject::CellList::Grow(size_t more) {
  if (more > kMostCells - size_) throw std::length_error("clsTXTObject: too many values");
  // Growth at least doubles the size, capped at kMostCells. The check above keeps size_ + more
  // from passing that cap.
  Reallocate(std::min(kMostCells, size_t{size_} + std::max(size_t{size_}, more)));
}

void clsTXTObject::CellList::Reallocate(size_t capacity) {
  Cell* block = capacity == 0 ? nullptr : static_cast<Cell*>(resource_->allocate(capacity * sizeof(Cell), alignof(Cell)));
  for (size_t i = 0; i < size_; ++i) {
    ::new (static_cast<void*>(block + i)) Cell(std::move(cells_[i]));
    cells_[i].~Cell();
  }
  // The old block is freed with the capacity it was allocated with. Callers pass a capacity no
  // smaller than size_.
  if (cells_) resource_->deallocate(cells_, size_t{capacity_} * sizeof(Cell), alignof(Cell));
  cells_ = block;
  capacity_ = static_cast<uint32_t>(capacity);
}

void clsTXTObject::CellList::Free() noexcept {
  static_assert(sizeof(void*) != 8 || sizeof(CellList) == 24, "a record's cells take 24 bytes");
  // Only cells that own a block are called on; none is written to (the cells go with
  // their block, which a reader's arena keeps to the end).
  for (Cell *c = cells_, *end = cells_ + size_; c != end; ++c) c->FreeOwned();
  // The size drops to zero without the cells' destructors being run; only FreeOwned was called on
  // them.
  size_ = 0;
  if (cells_) resource_->deallocate(cells_, size_t{capacity_} * sizeof(Cell), alignof(Cell));
  cells_ = nullptr;
  capacity_ = 0;
}
