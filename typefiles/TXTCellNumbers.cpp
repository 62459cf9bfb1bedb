// A record's numbers kept with the text they were read from (clsTXTObject::Cell in
// TXTObject.h): the number blocks, the reader's rules for reading a number from its
// text, and numbers whose text stays where it was read.
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "typefiles/TXTObject.h"

void clsTXTObject::Cell::FillNumberBlock(char* block, uint64_t number, std::string_view text) noexcept {
  const uint32_t len = static_cast<uint32_t>(text.size());
  std::memcpy(block, &number, 8);
  std::memcpy(block + 8, &len, 4);
  std::memcpy(block + 12, text.data(), text.size());
}

void clsTXTObject::Cell::SetNumberBlock(const char* block, bool owned) {
  Release();
  // A block of the cell's own stays a plain pointer word (leak checkers follow it); a
  // borrowed one lives in its arena and is only marked.
  SetPointer(block, owned ? kPtrNumberText : kPtrBorrowedText);
  if (!owned) bits_ |= kNumberCode << 48;
}

void clsTXTObject::Cell::SetNumberText(uint64_t number, std::string_view text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("text too long");
  auto block = std::make_unique_for_overwrite<char[]>(NumberBlockSize(text));
  FillNumberBlock(block.get(), number, text);
  SetNumberBlock(block.get(), true);
  block.release();
}

clsTXTObject::Cell clsTXTObject::Cell::Number() const noexcept {
  Cell c;
  if (NumberInPlace()) {
    if (!ReadNumber(NumberText(), (bits_ >> 48) == kDoubleInPlaceCode, c.bits_)) c.bits_ = kEmptyBits;  // (read so when kept)
    return c;
  }
  std::memcpy(&c.bits_, Block(), 8);
  return c;
}

namespace {
// Powers of ten exact as doubles, as the type-file reader divides by them.
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
}  // namespace

// The reader's rules: an optional "-" and digits that fit 32 bits; or an optional "-"
// and digits with one ".", up to 16 characters after the sign as its digits divided by
// a power of ten (both exact), longer ones through from_chars.
bool clsTXTObject::Cell::ReadNumber(std::string_view text, bool isDouble, uint64_t& bits) noexcept {
  const char* p = text.data();
  const size_t n = text.size();
  const size_t sign = (n > 0 && p[0] == '-') ? 1 : 0;
  const char* q = p + sign;
  const char* const e = p + n;
  // The digits before a ".", then (for a double) the ones after it.
  uint64_t m = 0;
  unsigned c;
  for (; q < e && (c = static_cast<unsigned char>(*q) - '0') <= 9; ++q) {
    m = m * 10 + c;
    if (!isDouble && m > 2147483648ull) return false;
  }
  if (!isDouble) {
    if (q != e || q == p + sign || (!sign && m > 2147483647ull)) return false;
    bits = LongBits(sign ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m));
    return true;
  }
  if (q == e || *q != '.') return false;
  const char* const dot = q++;
  for (; q < e && (c = static_cast<unsigned char>(*q) - '0') <= 9; ++q) m = m * 10 + c;
  if (q != e || n - sign == 1) return false;  // something else after the digits, or "." alone
  double d;
  if (n - sign <= 16) {
    const double v = static_cast<double>(m) / kPow10[e - dot - 1];
    d = sign ? -v : v;
  } else {
    const auto r = std::from_chars(p, p + n, d, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != p + n) return false;
  }
  bits = DoubleCellBits(d);
  return true;
}

bool clsTXTObject::Cell::SetNumberInPlace(uint64_t number, bool isDouble, std::string_view text, const char* at) noexcept {
  const uint64_t address = reinterpret_cast<uintptr_t>(at);
  if (address >= kInPlaceAddressMost || text.empty() || text.size() > kInPlaceMost) return false;
  if (std::memcmp(at, text.data(), text.size()) != 0 || at[text.size()] != ';') return false;
  uint64_t read;
  if (!ReadNumber(text, isDouble, read) || read != number) return false;
  Release();
  bits_ = Box(isDouble ? kDoubleInPlaceCode : kLongInPlaceCode, address);
  return true;
}

std::string_view clsTXTObject::Cell::NumberText() const noexcept {
  if (NumberInPlace()) {
    const char* at = NumberPlace();
    const char* end = static_cast<const char*>(std::memchr(at, ';', kInPlaceMost + 1));
    return std::string_view(at, static_cast<size_t>(end - at));
  }
  if (!KeepsNumberText()) return {};
  uint32_t len;
  std::memcpy(&len, Block() + 8, 4);
  return std::string_view(Block() + 12, len);
}
