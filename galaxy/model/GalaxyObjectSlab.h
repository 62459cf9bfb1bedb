#pragma once
// Where a document makes its galaxy objects: side by side in blocks rather than one
// allocation each. A map holds one object for each of its elements, made all at once
// while it loads: from a block they cost no allocation's header and no search of the
// heap, and the objects read one after another lie one after another in memory.
//
// Each object keeps its own count and is freed the moment its last holder lets it go,
// as any shared object is: its place in the block is taken again by the next one made,
// and a block whose places are all free goes back to the system (as many free blocks as
// a large map fills are kept for the next objects, as the heap keeps what a program
// frees). Objects may be freed on any thread.
#include <cstddef>
#include <memory>
#include <new>

namespace kzgalaxy {

namespace slab {
// A place of `size` bytes (the same size on every call with that size), and its return.
void* Take(std::size_t size);
void Give(void* place, std::size_t size) noexcept;
// The most a place holds: larger requests go to the heap.
inline constexpr std::size_t kMostBytes = 256;
}  // namespace slab

// An allocator over the slab for std::allocate_shared (one object at a time; anything
// else goes to the heap).
template <class T>
struct SlabAllocator {
  using value_type = T;
  SlabAllocator() noexcept = default;
  template <class U>
  SlabAllocator(const SlabAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n == 1 && sizeof(T) <= slab::kMostBytes && alignof(T) <= alignof(std::max_align_t))
      return static_cast<T*>(slab::Take(sizeof(T)));
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1 && sizeof(T) <= slab::kMostBytes && alignof(T) <= alignof(std::max_align_t))
      slab::Give(p, sizeof(T));
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const SlabAllocator<U>&) const noexcept {
    return true;
  }
};

// A new object of type T made in the slab.
template <class T, class... Args>
std::shared_ptr<T> MakeInSlab(Args&&... args) {
  return std::allocate_shared<T>(SlabAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace kzgalaxy
