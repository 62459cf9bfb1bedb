// kzxml::KeptText: the text a document was read from, kept beside the library's records,
// and the attributes of its start tags left in that text until somebody needs them.
//
// A map holds several attributes on each of its elements, and the library's record of an
// attribute is five words: the records took four times the memory of the text they were
// read from. So before the library reads a text, the attributes of every plain start tag
// are taken out of the copy it reads (Compact): the library makes the elements alone,
// and their attributes stay in the kept text, where a reader who only looks at them
// (ForEachAttr, FindAttr) finds them. The first change of one, or any look through the
// library's own calls, brings the element's attributes into records (Bring): they are
// then made as the library would have made them, their names and values pointing into
// a copy of the text at the places they were read from (a copy whose pages are taken
// only where something was brought), so that the layout writer finds each where it
// stood.
//
// A plain start tag holds attributes of ASCII names, none declaring a namespace, each
// value in quotes without '&', '<', a tab or a line end: the value the library would
// read is the text between the quotes, byte for byte. Any other tag goes to the library
// whole. A text whose markup the scan does not know (a DOCTYPE, "<!" other than a comment
// or a CDATA section, a tag that does not end) is read whole, as is a text of 2 GB or
// more. So is every text where the library's records cannot be read in place (see
// XMLAttrWalk.h): the records made for brought attributes are written there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/XMLAttrWalk.h"
#include "core/XMLNodeTable.h"

namespace kzxml {

// Where the attributes of the plain start tags were taken out of a text.
struct Compaction {
  // For each tag, in the order of the text: the place in the compacted text where its
  // attributes stood (just after its name), and the bytes taken out up to and including
  // that tag.
  std::vector<uint32_t> at;
  std::vector<uint32_t> taken;
  // Whether every value of the tag is short (IsShortValue).
  std::vector<uint8_t> shortValues;
};

// Whether a value is a name (it begins with a letter or '_') or a whole number of one to
// nine digits, perhaps negative: no reading of it as a 32-bit number can fail.
inline bool IsShortValue(std::string_view v) noexcept {
  const char* p = v.data();
  const char* const end = p + v.size();
  if (p == end) return false;
  const char c = *p;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  p += (c == '-');
  const char* digits = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  return p == end && p > digits && p - digits <= 9;
}

// The text with the attributes of its plain start tags taken out, in a buffer of the
// library's own allocation function (the library takes it over); `size` its length.
// Null, with `c` empty, when the text is to be read whole (also a text of 2 GB or more).
char* Compact(const std::string& text, size_t& size, Compaction& c);

// Whether texts are compacted at all (they are, unless a test turns it off to compare).
bool Compacting() noexcept;
void SetCompacting(bool on) noexcept;

namespace detail {
// What a scan of a text asks of a byte, in one look.
enum : uint8_t { kBlank = 1, kNameStart = 2, kName = 4, kValueStop = 8, kNotDigit = 16 };
struct ByteClasses {
  uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (int c = 0; c < 0x20; ++c) of[c] = kValueStop;
    for (int c = 0; c < 256; ++c)
      if (c < '0' || c > '9') of[c] |= kNotDigit;
    of[static_cast<int>(' ')] |= kBlank;
    of[static_cast<int>('\t')] |= kBlank;
    of[static_cast<int>('\r')] |= kBlank;
    of[static_cast<int>('\n')] |= kBlank;
    for (int c = 'a'; c <= 'z'; ++c) of[c] |= kNameStart | kName;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] |= kNameStart | kName;
    of[static_cast<int>('_')] |= kNameStart | kName;
    of[static_cast<int>(':')] |= kNameStart | kName;
    for (int c = '0'; c <= '9'; ++c) of[c] |= kName;
    of[static_cast<int>('-')] |= kName;
    of[static_cast<int>('.')] |= kName;
    of[static_cast<int>('"')] |= kValueStop;
    of[static_cast<int>('\'')] |= kValueStop;
    of[static_cast<int>('&')] |= kValueStop;
    of[static_cast<int>('<')] |= kValueStop;
  }
};
inline constexpr ByteClasses kByteClasses;
inline uint8_t ClassOf(char c) noexcept { return kByteClasses.of[static_cast<unsigned char>(c)]; }
}  // namespace detail

// Calls visit(name, value) for each attribute of a plain tag whose attributes begin at
// `p` in the kept text (as Compact took them out: blanks and name="value" pairs up to
// the tag's close), in order, until visit gives false (then false).
template <class Visit>
bool ForEachPlainAttr(const char* p, Visit&& visit) {
  using detail::ClassOf;
  for (;;) {
    while (ClassOf(*p) & detail::kBlank) ++p;
    if (*p == '/' || *p == '>') return true;
    const char* name = p;
    while (ClassOf(*p) & detail::kName) ++p;
    const std::string_view n(name, static_cast<size_t>(p - name));
    // Mostly '=' and the quote right after the name.
    if (*p == '=' && (p[1] == '"' || p[1] == '\'')) {
      ++p;
    } else {
      while (*p != '"' && *p != '\'') ++p;
    }
    const char q = *p++;
    const char* value = p;
    while (*p != q) ++p;
    if (!visit(n, std::string_view(value, static_cast<size_t>(p - value)))) return false;
    ++p;
  }
}

class KeptText {
 public:
  KeptText() = default;
  KeptText(const KeptText&) = delete;
  KeptText& operator=(const KeptText&) = delete;
  ~KeptText();

  // The text as read.
  std::string source;

  // The buffer the library read (compacted as `c` says, or the whole text when `c` is
  // empty), set before the library reads it.
  void Adopt(const char* buffer, size_t size, Compaction&& c);
  // Once the library has read the buffer: finds the element of each tag whose attributes
  // were taken out. False when they do not match one for one (nothing is then left out).
  bool IndexElements(const pugi::xml_document& doc);

  // The place in `source` of a place in the buffer the library read.
  size_t ToSource(size_t offset) const noexcept;
  // Where a node read from the text starts in `source` as the library reports it (its
  // offset_debug, -1 when it shows none), mapped to the source.
  ptrdiff_t SourceOffsetOf(pugi::xml_node n) const noexcept;
  // Where in `source` a string of the document stands: a name or value read from the
  // text, or an attribute's name or value brought back. npos for one made since.
  size_t PlaceOf(const char* p) const noexcept {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a - reinterpret_cast<uintptr_t>(mirror_) < mirrorSize_) return a - reinterpret_cast<uintptr_t>(mirror_);
    if (a - reinterpret_cast<uintptr_t>(buffer_) < bufferSize_) return ToSource(a - reinterpret_cast<uintptr_t>(buffer_));
    return static_cast<size_t>(-1);
  }
  bool HasBuffer() const noexcept { return buffer_ != nullptr; }

  // Whether any element still has its attributes in the text alone.
  bool AnyLeft() const noexcept { return !left_.Empty(); }
  // Whether this element has.
  bool Left(pugi::xml_node n) const noexcept { return AnyLeft() && left_.Get(NodeAddress(n)) != 0; }
  // Where the attributes of such an element begin in the text (null for any other).
  const char* LeftAt(pugi::xml_node n) const noexcept {
    const uint32_t at = AnyLeft() ? left_.Get(NodeAddress(n)) : 0;
    return at ? source.data() + ((at & kPlace) - 1) : nullptr;
  }
  // The same, and whether every value there is short (IsShortValue).
  const char* LeftAt(pugi::xml_node n, bool& shortValues) const noexcept {
    const uint32_t at = AnyLeft() ? left_.Get(NodeAddress(n)) : 0;
    shortValues = (at & kShort) != 0;
    return at ? source.data() + ((at & kPlace) - 1) : nullptr;
  }
  // Brings an element's attributes into the library's records (nothing when they are
  // there already); every element of a subtree.
  void Bring(pugi::xml_node n);
  void BringAll(pugi::xml_node top);
  // A subtree about to be freed: a node made later at one of its addresses has its
  // attributes in records from the start.
  void Forget(pugi::xml_node gone);

 private:
  static const void* NodeAddress(pugi::xml_node n) noexcept { return n.internal_object(); }
  char* Mirror();

  const char* buffer_ = nullptr;
  size_t bufferSize_ = 0;
  std::vector<uint32_t> at_, taken_;
  std::vector<uint8_t> short_;
  // Element -> 1 + where its attributes begin in the text, while they are left there,
  // with kShort when every value there is short.
  static constexpr uint32_t kShort = 0x80000000u, kPlace = kShort - 1;
  NodeTable<uint32_t> left_;
  // The copy of the text that brought attributes point into (pages taken as written).
  char* mirror_ = nullptr;
  size_t mirrorSize_ = 0;
  // The tag ToSource found last: a walk in the order of the text finds the next.
  mutable size_t hint_ = 0;
};

// The library's document of a text, with the text it was read from.
struct KeptDocument : pugi::xml_document {
  KeptText kept;
};

// Calls visit(name, value) (two string_views) for each attribute of an element in order,
// whether in the library's records or left in the kept text (`kept` null: records only),
// until visit gives false (then false).
template <class Visit>
bool ForEachAttr(const KeptText* kept, pugi::xml_node n, Visit&& visit) {
  if (const char* at = kept ? kept->LeftAt(n) : nullptr) return ForEachPlainAttr(at, visit);
  for (Attr a = Attr::First(n); a; a = a.next())
    if (!visit(std::string_view(a.name()), std::string_view(a.value()))) return false;
  return true;
}

// An attribute read in the text: name and value (both data() null for none).
struct PlainAttr {
  std::string_view name, value;
};
// The first attribute of that name of a plain tag whose attributes begin at `at`.
inline PlainAttr FindPlainAttr(const char* at, std::string_view name) {
  PlainAttr found;
  ForEachPlainAttr(at, [&](std::string_view n, std::string_view v) {
    if (n != name) return true;
    found = {n, v};
    return false;
  });
  return found;
}
// Its attribute at a 1-based position (none for 0).
inline PlainAttr PlainAttrAt(const char* at, int32_t position) {
  PlainAttr found;
  int32_t i = 0;
  if (position > 0)
    ForEachPlainAttr(at, [&](std::string_view n, std::string_view v) {
      if (++i != position) return true;
      found = {n, v};
      return false;
    });
  return found;
}

// How many attributes an element has, in the records or left in the text.
inline size_t CountAttrs(const KeptText* kept, pugi::xml_node n) {
  size_t count = 0;
  ForEachAttr(kept, n, [&](std::string_view, std::string_view) { return ++count, true; });
  return count;
}

// The value of an element's first attribute of that name; data() null when none.
inline std::string_view FindAttr(const KeptText* kept, pugi::xml_node n, std::string_view name) {
  if (const char* at = kept ? kept->LeftAt(n) : nullptr) return FindPlainAttr(at, name).value;
  for (Attr a = Attr::First(n); a; a = a.next()) {
    // Names are short: compared a byte at a time, without measuring them first.
    const char* an = a.name();
    size_t i = 0;
    while (i < name.size() && an[i] == name[i]) ++i;
    if (i == name.size() && an[i] == '\0') return a.value();
  }
  return std::string_view();
}

}  // namespace kzxml
