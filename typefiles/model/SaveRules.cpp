#include "typefiles/model/SaveRules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kz::typefiles {

namespace {

// Whether a field among the bytes [p, p + n) (fields back to back, the first at p) is
// one the writer does not form as it stands there: a line end between two fields, a
// CR inside one, or a text beginning with "//".
bool StrayByte(const char* p, size_t n) noexcept {
  if (n >= 2 && p[0] == '/' && p[1] == '/') return true;
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '\n' || c == '\r' || (c == ';' && i + 2 < n && p[i + 1] == '/' && p[i + 2] == '/')) return true;
  }
  return false;
}

// The same, a vector of bytes at a time: a line end, a CR or a "/" sends the bytes to
// the walk above (none is there in most files, whose paths are written with "\\").
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Bytes32 = unsigned char __attribute__((vector_size(32)));

// The marks of vectors of bytes: all bits set in each byte that is a line end, a CR or
// a "/".
template <class Bytes>
using Marks = decltype(Bytes{} == Bytes{});

// Adds the marks of the vector of bytes at p to `marks`.
template <class Bytes>
[[gnu::always_inline]] inline void AddMarks(const char* p, Marks<Bytes>& marks) noexcept {
  Bytes x;
  std::memcpy(&x, p, sizeof(Bytes));
  marks |= (x == '\n') | (x == '\r') | (x == '/');
}

// The bytes a vector at a time, the last vector ending where they end (over bytes
// looked at before); the marks of all gathered, and looked at once at the end (the
// bytes of a record are few, and hold none in most files).
template <class Bytes>
[[gnu::always_inline]] inline bool StrayBytesBy(const char* p, size_t n) noexcept {
  constexpr size_t kWidth = sizeof(Bytes);
  bool marked = false;
  if (n < kWidth) {
    for (size_t i = 0; i < n; ++i) marked |= p[i] == '\n' || p[i] == '\r' || p[i] == '/';
  } else {
    Marks<Bytes> marks{};
    for (size_t at = 0; at + kWidth < n; at += kWidth) AddMarks<Bytes>(p + at, marks);
    AddMarks<Bytes>(p + n - kWidth, marks);
    uint64_t lanes[kWidth / 8];
    std::memcpy(lanes, &marks, kWidth);
    uint64_t any = 0;
    for (uint64_t lane : lanes) any |= lane;
    marked = any != 0;
  }
  return marked && StrayByte(p, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] bool StrayBytesWide(const char* p, size_t n) noexcept { return StrayBytesBy<Bytes32>(p, n); }
#endif

bool StrayBytes(const char* p, size_t n) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return StrayBytesWide(p, n);
#endif
  return StrayBytesBy<Bytes16>(p, n);
}

}  // namespace

// The values were read one after another from the first field to the last one's end:
// with no line end between, they are the fields there, back to back, each closed by
// its ";" (a line's fields are read as they come, none passed over).
bool StandAsFormed(std::string_view placed) noexcept {
  if (placed.empty()) return false;
  const size_t tail = placed.back() == '\n' ? 3 : 1;  // the last ";" and the CR LF after it
  if (placed.size() < tail) return false;
  return !StrayBytes(placed.data(), placed.size() - tail);
}

std::string_view ReadFieldRun::Fields(std::string_view lasting) const noexcept {
  const std::string_view placed = Placed(lasting);
  return StandAsFormed(placed) ? placed : std::string_view();
}

std::string_view ReadFieldsOf(const Kz_Value* values, size_t n, std::string_view lasting) noexcept {
  const std::string_view placed = PlacedFieldsOf(values, n, lasting);
  return StandAsFormed(placed) ? placed : std::string_view();
}

size_t SaveParts(size_t bytes, size_t records, size_t toForm, size_t partBytes, size_t mostParts, size_t helpers) noexcept {
  if (helpers == 0 || records == 0) return 1;
  const size_t formBytes = toForm >= records ? bytes : static_cast<size_t>(static_cast<unsigned __int128>(bytes) * toForm / records);
  return std::max<size_t>(1, std::min({formBytes / std::max<size_t>(1, partBytes), mostParts, records}));
}

}  // namespace kz::typefiles
