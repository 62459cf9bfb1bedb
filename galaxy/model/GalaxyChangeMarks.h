#pragma once
// GalaxyChangeMarks: whether an object's properties changed since they were read or last
// saved (an object's `Dirty`), and what a save then has to write.
//
// Once the object's element holds exactly what its properties give (a save or a write
// just made it so), the element is "in step": a value set since then through the object
// marks the property's position, and the next save forms and sets only the marked
// values; every other attribute already holds what it would be given. Anything else —
// a property added or removed, a value set past the positions marked one by one, the
// element read again, made new or taken away, or `Dirty` set from outside (a caller that
// changed a property in place says so that way) — ends the step: the next save writes
// every property, comparing each with the attribute in its place, and the element is in
// step again after it. A map just read is not in step: a value read in another form
// than the writer's ("007", a subtype before the type) is written anew with the first
// change of its object, as it always was.
//
// Two bytes, aligned as one: an object keeps them where a bool stood.
#include <cstddef>
#include <cstdint>

// What a save does with one object's element.
enum class GalaxyWrite : uint8_t {
  kNone,    // nothing changed: the element stays as it is
  kMarked,  // in step: only the marked values are formed and set
  kAll,     // every property formed and compared with the element
};

class GalaxyChangeMarks {
 public:
  // The positions (0-based) whose values are marked one by one.
  static constexpr size_t kMarkable = 14;

  // New: changed, not in step (an object made in memory is written whole).
  GalaxyChangeMarks() noexcept = default;

  // Whether anything changed since the properties were read or last saved.
  operator bool() const noexcept { return (Bits() & kDirty) != 0; }
  // Set from outside (or on a change that is not a value set in place): true says that
  // anything may have changed, false that nothing is to be saved now; either way the
  // element is no longer taken to be in step.
  GalaxyChangeMarks& operator=(bool dirty) noexcept {
    SetBits(dirty ? kDirty : 0);
    return *this;
  }

  // The value of the property at `position` was set; its name and place stay.
  void ValueSet(size_t position) noexcept {
    uint16_t b = Bits() | kDirty;
    if (position < kMarkable)
      b |= static_cast<uint16_t>(kFirstMark << position);
    else
      b &= static_cast<uint16_t>(~kInStep);
    SetBits(b);
  }
  // The element now holds what the properties give (every value written), whether or not
  // the change is saved yet.
  void Wrote() noexcept { SetBits(static_cast<uint16_t>((Bits() & kDirty) | kInStep)); }
  // Saved: nothing changed since, in step.
  void Saved() noexcept { SetBits(kInStep); }

  // What the next save does.
  GalaxyWrite Next() const noexcept {
    const uint16_t b = Bits();
    if (!(b & kDirty)) return GalaxyWrite::kNone;
    return (b & kInStep) ? GalaxyWrite::kMarked : GalaxyWrite::kAll;
  }
  // The positions marked, bit n for position n.
  uint16_t Marked() const noexcept { return static_cast<uint16_t>(Bits() >> kMarkShift); }

 private:
  enum : uint16_t { kDirty = 1, kInStep = 2, kMarkShift = 2, kFirstMark = 1 << kMarkShift };
  uint16_t Bits() const noexcept { return static_cast<uint16_t>(bytes_[0] | (bytes_[1] << 8)); }
  void SetBits(uint16_t b) noexcept {
    bytes_[0] = static_cast<unsigned char>(b & 0xFF);
    bytes_[1] = static_cast<unsigned char>(b >> 8);
  }
  unsigned char bytes_[2] = {kDirty, 0};
};
static_assert(sizeof(GalaxyChangeMarks) == 2 && alignof(GalaxyChangeMarks) == 1);
