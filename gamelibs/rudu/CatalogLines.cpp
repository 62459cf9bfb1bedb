// Reading a catalog index's lines: the general way line by line, and the quick way
// for short lines (bit masks over their first 64 bytes, 16 or 32 bytes at a time),
// with the folders and the stems' hashes each entry needs.
#include "CatalogIndex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if KZ_CATALOG_WIDE_LINES
#include <immintrin.h>
#endif

#include "CatalogLinesImpl.h"
#include "ErrorStore.h"
#include "PathResolver.h"

namespace rudu {

namespace {

// Classes of the characters of an inner path, for the one pass that checks and splits it.
enum : uint8_t { kPlain = 0, kSeparator = 1, kDot = 2, kRefused = 3 };

struct CharClasses {
  uint8_t of[256];
  constexpr CharClasses() : of() {
    for (int c = 0; c < 256; ++c) of[c] = (c < 0x20 || c == 0x7f) ? kRefused : kPlain;
    of[static_cast<unsigned char>('\\')] = kSeparator;
    of[static_cast<unsigned char>('/')] = kSeparator;
    of[static_cast<unsigned char>('.')] = kDot;
  }
};
constexpr CharClasses kClasses;

inline bool BadName(const char* p, size_t start, size_t end) {
  const size_t len = end - start;
  return len == 0 || (p[start] == '.' && (len == 1 || (len == 2 && p[start + 1] == '.')));
}

// Accepts what PathResolver::InnerIsSound accepts (which gives the reason for the
// rest), turns "/" into "\" in place and finds the last name and the extension.
inline bool ScanInner(char* p, size_t n, uint32_t& nameStart, uint32_t& stemEnd) {
  if (n == 0 || (n >= 2 && p[1] == ':')) return false;
  size_t start = 0, dot = std::string_view::npos;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t k = kClasses.of[static_cast<unsigned char>(p[i])];
    if (k == kPlain) continue;
    if (k == kSeparator) {
      if (BadName(p, start, i)) return false;
      p[i] = '\\';
      start = i + 1;
    } else if (k == kDot) {
      dot = i;
    } else {
      return false;
    }
  }
  if (BadName(p, start, n)) return false;
  nameStart = static_cast<uint32_t>(start);
  stemEnd = (dot == std::string_view::npos || dot <= start) ? static_cast<uint32_t>(n) : static_cast<uint32_t>(dot);
  return true;
}

}  // namespace

// The folder of `length` bytes at `offset` (its hash given), added when it is new.
inline uint32_t CatalogIndex::FolderOf(uint32_t offset, uint32_t length, uint64_t hash, std::vector<uint32_t>& table) {
  const size_t mask = table.size() - 1;
  size_t s = static_cast<size_t>(hash) & mask;
  for (; table[s] != kNoEntry; s = (s + 1) & mask) {
    const Folder& f = folders_[table[s]];
    if (f.hash == hash && f.length == length &&
        EqualNoCase(std::string_view(text_.data() + f.offset, length), std::string_view(text_.data() + offset, length)))
      return table[s];
  }
  return AddFolder(offset, length, hash, table, s);
}

uint32_t CatalogIndex::AddFolder(uint32_t offset, uint32_t length, uint64_t hash, std::vector<uint32_t>& table,
                                 size_t slot) {
  const uint32_t id = static_cast<uint32_t>(folders_.size());
  folders_.push_back(Folder{offset, length, hash});
  table[slot] = id;
  if (folders_.size() * 2 > table.size()) {
    table.assign(table.size() * 2, kNoEntry);
    const size_t mask = table.size() - 1;
    for (uint32_t k = 1; k < folders_.size(); ++k) {
      size_t t = static_cast<size_t>(folders_[k].hash) & mask;
      while (table[t] != kNoEntry) t = (t + 1) & mask;
      table[t] = k;
    }
  }
  return id;
}

namespace {

std::atomic<bool>& WideLines() {
#if KZ_CATALOG_WIDE_LINES
  static std::atomic<bool> wide{__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2")};
#else
  static std::atomic<bool> wide{false};
#endif
  return wide;
}

}  // namespace

namespace detail {

bool ReadCatalogLinesWide(bool wanted) {
#if KZ_CATALOG_WIDE_LINES
  const bool can = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
  const bool can = false;
#endif
  WideLines().store(wanted && can);
  return wanted && can;
}

}  // namespace detail

// What the lines being read fill, held apart from the object while they are read: the
// blocks are written through plain pointers, which the compiler would otherwise take
// to change the object's counts after every entry.
struct CatalogIndex::Fill {
  char* text;
  size_t textSize;
  uint64_t dataSize;
  Entry* entries;
  uint32_t* folders;
  size_t count;
  size_t capacity;
  uint64_t total;
  // The text passes 4 GB: a line may then start past what an entry holds, or the
  // entries pass their bound (a shorter text has too few lines for either).
  bool huge;
};

namespace {

// HashNoCase's state after the whole words of p[from, end) (`end` a multiple of eight
// past `from`), from the state `h` before them.
__attribute__((always_inline)) inline uint64_t HashWords(uint64_t h, const char* p, size_t from, size_t end) {
  for (size_t i = from; i < end; i += 8) h = detail::Mix(h, detail::FoldWord(detail::Load8(p + i)));
  return h;
}

// HashNoCase of p[0, n) from its state after the first `from` bytes (a multiple of eight).
__attribute__((always_inline)) inline uint64_t HashRest(uint64_t h, const char* p, size_t from, size_t n) {
  size_t i = from;
  for (; i + 8 <= n; i += 8) h = detail::Mix(h, detail::FoldWord(detail::Load8(p + i)));
  if (i < n) h = detail::Mix(h, detail::FoldWord(detail::LoadTail(p + i, n - i)));
  return detail::Finish(h);
}

// HashRest where the eight bytes from each word's start may be read (up to seven past
// `n`): the last, short word is one load with the bytes past `n` masked off, without
// a branch on how many there are.
__attribute__((always_inline)) inline uint64_t HashRestWide(uint64_t h, const char* p, size_t from, size_t n) {
  size_t i = from;
  for (; i + 8 <= n; i += 8) h = detail::Mix(h, detail::FoldWord(detail::Load8(p + i)));
  if (i < n) h = detail::Mix(h, detail::FoldWord(detail::Load8(p + i) & ~(~uint64_t{0} << (8 * (n - i)))));
  return detail::Finish(h);
}

__attribute__((always_inline)) inline bool SameBytes(const char* a, const char* b, size_t n) {
  using namespace detail;
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (Load8(a + i) != Load8(b + i)) return false;
  return i == n || LoadTail(a + i, n - i) == LoadTail(b + i, n - i);
}

// SameBytes for n up to 32, where 32 bytes may be read from both: two block compares,
// without a branch on the length.
__attribute__((always_inline)) inline bool SameBytesWide(const char* a, const char* b, size_t n) {
#if defined(__SSE2__)
  const auto equal = [](const char* x, const char* y) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(y)))));
  };
  const uint32_t same = equal(a, b) | equal(a + 16, b + 16) << 16;
  const uint32_t wanted = static_cast<uint32_t>((uint64_t{1} << n) - 1);
  return (~same & wanted) == 0;
#else
  return SameBytes(a, b, n);
#endif
}

}  // namespace

template <bool kWide>
__attribute__((always_inline)) inline void CatalogIndex::AddEntry(Fill& f, size_t lineStart, size_t pathLength,
                                                                   uint64_t size, uint32_t nameStart, uint32_t stemEnd,
                                                                   Builder& b) {
  const char* p = f.text + lineStart;
  uint32_t folder = 0;
  uint64_t stemHash;
  if (nameStart > 0) {
    const uint32_t length = nameStart - 1;
    Builder::Recent& r = b.recent[(length ^ static_cast<unsigned char>(p[length - 1]) * 5u) & 15];
    // The folder's earlier spelling lies before this line in the text: what may be
    // read from the line may be read from it too.
    if (r.length == length &&
        (kWide && length <= 32 ? SameBytesWide(r.bytes, p, length) : SameBytes(r.bytes, p, length))) {
      folder = r.id;
    } else {
      folder = FolderOf(static_cast<uint32_t>(lineStart), length, HashNoCase(std::string_view(p, length)), b.table);
      r.bytes = p;
      r.length = length;
      r.id = folder;
      r.stemLength = 0;
    }
    // The words before nameStart are the folder's bytes as the kept state saw them.
    const size_t whole = nameStart / 8 * 8;
    if (r.stemLength != stemEnd) {
      r.stemLength = stemEnd;
      r.state = HashWords(detail::kHashSeed ^ stemEnd, p, 0, whole);
    }
    // On the quick path the stem ends before the line's 63rd byte, and 64 may be read.
    stemHash = kWide ? HashRestWide(r.state, p, whole, stemEnd) : HashRest(r.state, p, whole, stemEnd);
  } else {
    b.topHolds = true;
    stemHash = HashNoCase(std::string_view(p, stemEnd));
  }
  if (f.count == f.capacity) [[unlikely]]
    GrowEntries(f, lineStart, b);
  // Beside the entry, in blocks of their own: the folder, and the slot in its part (a
  // part that outgrows its room keeps writing its last place: the slots are then
  // sorted again once the lines are read).
  const size_t i = f.count++;
  f.folders[i] = folder;
  const size_t part = stemHash >> 56;
  uint64_t* const slot = b.next[part];
  b.next[part] = slot + (slot != b.last[part]);
  *slot = (stemHash & 0xffffffff00000000ULL) | static_cast<uint32_t>(~static_cast<uint32_t>(i));
  // Each part is a stream of its own, too many for the processor to see: the line
  // after the one being filled is fetched before it is reached (past the part's room
  // it is the next part's, or just past the block: a fetch never faults).
  __builtin_prefetch(slot + 8, 1);
  f.entries[i] = Entry{static_cast<uint32_t>(lineStart), static_cast<uint32_t>(pathLength), nameStart, stemEnd, f.total,
                       stemHash};
  f.total += size;
}

// Bit masks over the first 64 bytes of a line: one bit a byte. The line ends at its
// first control character (a sound line holds none before its end).
struct detail::LineMasks {
  uint64_t blank = 0, separator = 0, slash = 0, dot = 0, control = 0;
};

#if defined(__SSE2__)

namespace {

using detail::LineMasks;

inline void AddChunk(LineMasks& m, const char* p, int shift) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto bits = [shift](__m128i x) { return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(x))) << shift; };
  const __m128i slash = _mm_cmpeq_epi8(v, _mm_set1_epi8('/'));
  m.blank |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
  m.slash |= bits(slash);
  m.separator |= bits(_mm_or_si128(slash, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
  m.dot |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);  // below 0x20
  m.control |= bits(_mm_or_si128(low, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f))));
}

// Up to eight bytes whose last one lies just before `end`, read as a number when all
// of them are digits (false otherwise).
inline bool Digits(const char* end, size_t count, uint64_t& value) {
  uint64_t w;
  std::memcpy(&w, end - 8, 8);
  const uint64_t keep = ~uint64_t{0} << (8 * (8 - count));
  constexpr uint64_t kZeros = 0x3030303030303030ULL, kHigh = 0xf0f0f0f0f0f0f0f0ULL;
  // Bytes left out read as '0'; a byte is a digit when it is 0x3n and adding 6 keeps it so.
  const uint64_t d = (w & keep) | (kZeros & ~keep);
  if ((d & kHigh) != kZeros || ((d + 0x0606060606060606ULL) & kHigh) != kZeros) return false;
  w = d - kZeros;  // the first digit in the lowest kept byte
  w = w * 10 + (w >> 8);
  value = (((w & 0x000000ff000000ffULL) * 0x000f424000000064ULL) +
           (((w >> 16) & 0x000000ff000000ffULL) * 0x0000271000000001ULL)) >> 32;
  return true;
}

inline int Highest(uint64_t x) { return 63 - __builtin_clzll(x); }

#if KZ_CATALOG_WIDE_LINES
// AddChunk over 32 bytes at once.
KZ_CATALOG_WIDE_TARGET __attribute__((always_inline)) inline void AddWideChunk(LineMasks& m, const char* p, int shift) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i slash = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('/'));
  const __m256i separator = _mm256_or_si256(slash, _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\')));
  const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(0x1f)), v);  // below 0x20
  const __m256i control = _mm256_or_si256(low, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7f)));
  const __m256i blank = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '));
  const __m256i dot = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
  m.blank |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(blank))) << shift;
  m.slash |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(slash))) << shift;
  m.separator |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(separator))) << shift;
  m.dot |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(dot))) << shift;
  m.control |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(control))) << shift;
}
#endif

}  // namespace

// A line of at most 63 bytes that is a sound entry with a size of up to eight
// digits, checked without a branch per character. False leaves everything as it was
// (the line is then read the general way, which also names what is wrong with it).
// The caller sees that 64 bytes from the line's start and 8 before it may be read.
__attribute__((always_inline)) inline bool CatalogIndex::ParseShortLine(Fill& f, size_t& pos, Builder& b) {
  char* const p = f.text + pos;
  LineMasks m;
  AddChunk(m, p, 0);
  AddChunk(m, p + 16, 16);
  if (m.control == 0) {
    AddChunk(m, p + 32, 32);
    AddChunk(m, p + 48, 48);
    if (m.control == 0) return false;
  }
  return EndShortLine(f, pos, b, m);
}

#if KZ_CATALOG_WIDE_LINES
KZ_CATALOG_WIDE_TARGET __attribute__((always_inline)) inline bool CatalogIndex::ParseShortLineWide(Fill& f, size_t& pos,
                                                                                          Builder& b) {
  char* const p = f.text + pos;
  LineMasks m;
  AddWideChunk(m, p, 0);
  if (m.control == 0) {
    AddWideChunk(m, p + 32, 32);
    if (m.control == 0) return false;
  }
  return EndShortLine(f, pos, b, m);
}
#endif

// ParseShortLine given the line's masks.
__attribute__((always_inline)) inline bool CatalogIndex::EndShortLine(Fill& f, size_t& pos, Builder& b,
                                                                      const LineMasks& m) {
  char* const p = f.text + pos;
  // The first control character ends the line: a newline, or a return before one.
  const size_t lineEnd = static_cast<size_t>(__builtin_ctzll(m.control));
  size_t end = lineEnd;
  if (p[end] == '\r' && end + 1 < 64) ++end;
  if (p[end] != '\n') return false;
  const uint64_t inLine = (uint64_t{1} << lineEnd) - 1;
  const uint64_t blanks = m.blank & inLine;
  if (blanks == 0) return false;
  const size_t blank = static_cast<size_t>(Highest(blanks));
  const size_t digits = lineEnd - blank - 1;
  if (blank == 0 || digits == 0 || digits > 8) return false;
  uint64_t size;
  if (!Digits(p + lineEnd, digits, size)) return false;
  // The path (no control character: the first one ended the line): no drive, no empty
  // names, no "." or "..".
  const uint64_t inPath = (uint64_t{1} << blank) - 1;
  const uint64_t seps = m.separator & inPath, dots = m.dot & inPath;
  const uint64_t last = uint64_t{1} << (blank - 1);
  const uint64_t nameBegins = (seps << 1) | 1;  // a name begins after a separator
  const uint64_t nameEnds = (seps >> 1) | last;  // and ends before one
  const uint64_t bad = (seps & nameBegins) | (seps & last) | (dots & nameBegins & nameEnds) |
                       (dots & nameBegins & (dots >> 1) & (nameEnds >> 1));
  if (bad != 0 || (blank >= 2 && p[1] == ':')) return false;
  if (f.total + size > f.dataSize) return false;
  for (uint64_t s = m.slash & inPath; s != 0; s &= s - 1) p[__builtin_ctzll(s)] = '\\';
  const uint32_t nameStart = seps ? static_cast<uint32_t>(Highest(seps) + 1) : 0;
  const uint64_t extension = dots & ~((uint64_t{2} << nameStart) - 1);  // a dot after the name's first character
  const uint32_t stemEnd = extension ? static_cast<uint32_t>(Highest(extension)) : static_cast<uint32_t>(blank);
  AddEntry<true>(f, pos, blank, size, nameStart, stemEnd, b);
  pos += end + 1;
  return true;
}

// The short lines from `pos` on while they start at most at `last`; their count. The
// lines fill a copy of `f` (held in registers, where the caller's could change with
// any entry written, as far as the compiler knows), which is handed back.
size_t CatalogIndex::ShortLines(Fill& f, size_t& pos, Builder& b, size_t last) {
  Fill l = f;
  size_t at = pos, n = 0;
  while (at <= last && ParseShortLine(l, at, b)) ++n;
  f = l;
  pos = at;
  return n;
}

#if KZ_CATALOG_WIDE_LINES
KZ_CATALOG_WIDE_TARGET size_t CatalogIndex::ShortLinesWide(Fill& f, size_t& pos, Builder& b, size_t last) {
  Fill l = f;
  size_t at = pos, n = 0;
  while (at <= last && ParseShortLineWide(l, at, b)) ++n;
  f = l;
  pos = at;
  return n;
}
#endif

#else

size_t CatalogIndex::ShortLines(Fill&, size_t&, Builder&, size_t) { return 0; }

#endif

__attribute__((always_inline)) inline void CatalogIndex::GrowEntries(Fill& f, size_t pos, Builder& b) {
  count_ = f.count;
  GrowEntryBlocks(pos, &b);
  f.entries = Entries();
  f.folders = reinterpret_cast<uint32_t*>(folderBlock_.data());
  f.capacity = capacity_;
}

__attribute__((always_inline)) inline bool CatalogIndex::ParseLinesInto(Fill& f, Builder& builder, std::string& why) {
  folders_.push_back(Folder{0, 0, HashNoCase({})});  // the top
  char* const base = f.text;
  const size_t n = f.textSize;
  size_t pos = 0;
  size_t lineNo = 0;
  bool first = true;
  std::string pathWhy;
  // The quick path reads 64 bytes from a line's start, and 8 before its size's end;
  // a text past 4 GB takes the general way throughout.
  const size_t quickLast = n >= 64 && !f.huge ? n - 64 : 0;
#if KZ_CATALOG_WIDE_LINES
  const bool wide = WideLines().load(std::memory_order_relaxed);
#endif
  while (pos < n) {
    if (!first && pos >= 8) {
#if KZ_CATALOG_WIDE_LINES
      lineNo += wide ? ShortLinesWide(f, pos, builder, quickLast) : ShortLines(f, pos, builder, quickLast);
#else
      lineNo += ShortLines(f, pos, builder, quickLast);
#endif
      if (pos >= n) break;
    }
    const void* nl = std::memchr(base + pos, '\n', n - pos);
    const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - base) : n;
    size_t lineEnd = end;
    if (lineEnd > pos && base[lineEnd - 1] == '\r') --lineEnd;
    std::string_view line(base + pos, lineEnd - pos);
    const size_t lineStart = pos;
    pos = end + 1;
    ++lineNo;
    if (first) {
      first = false;
      if (line.empty() || line.find_first_of("/\\") != std::string_view::npos || line == "." ||
          line == "..") {
        why = "it is not a catalog index (its first line does not name a data file)";
        return false;
      }
      for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20) {
          why = "it is not a catalog index (its first line does not name a data file)";
          return false;
        }
      dataName_.assign(line);
      continue;
    }
    if (line.empty()) continue;
    size_t blank = line.rfind(' ');
    if (blank == std::string_view::npos || blank + 1 == line.size()) {
      why = "line " + std::to_string(lineNo) + " has no size";
      return false;
    }
    std::string_view digits = line.substr(blank + 1);
    uint64_t size = 0;
    for (char c : digits) {
      if (c < '0' || c > '9' || size > 0x7fffffff) {
        why = "line " + std::to_string(lineNo) + " has no valid size";
        return false;
      }
      size = size * 10 + static_cast<uint64_t>(c - '0');
    }
    if (size > 0x7fffffff) {
      why = "line " + std::to_string(lineNo) + " has a size above 2^31-1";
      return false;
    }
    // Inner paths are kept with "\" between their names.
    uint32_t nameStart = 0, stemEnd = 0;
    if (!ScanInner(base + lineStart, blank, nameStart, stemEnd)) {
      if (PathResolver::InnerIsSound(line.substr(0, blank), pathWhy)) pathWhy = "the path inside the catalog is invalid";
      why = "line " + std::to_string(lineNo) + ": " + pathWhy;
      return false;
    }
    std::string_view norm(base + lineStart, blank);
    if (f.total + size > f.dataSize) {
      why = "the entry " + Quoted(norm) + " on line " + std::to_string(lineNo) +
            " runs past the end of the data file (" + std::to_string(f.dataSize) + " bytes)";
      return false;
    }
    if (lineStart > 0xffffffffULL || f.count >= 0x7fffffff) {
      why = "the index is too large";
      return false;
    }
    AddEntry<false>(f, lineStart, blank, size, nameStart, stemEnd, builder);
  }
  if (first) {
    why = "it is not a catalog index (it is empty)";
    return false;
  }
  return true;
}

bool CatalogIndex::ParseLines(Builder& builder, std::string& why) {
  builder.PlaceParts(reinterpret_cast<uint64_t*>(slotBlock_.data()), partRoom_, nullptr);
  Fill f{text_.data(), textSize_, dataSize_, Entries(), reinterpret_cast<uint32_t*>(folderBlock_.data()),
         count_, capacity_, total_,
         textSize_ > 0xffffffffULL};
  const bool read = ParseLinesInto(f, builder, why);
  count_ = f.count;
  total_ = f.total;
  return read;
}

}  // namespace rudu
