#include "core/XMLKeptText.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace kzxml {

namespace {

std::atomic<bool> compacting{true};

using detail::ClassOf;
using detail::kBlank;
using detail::kName;
using detail::kNameStart;
using detail::kNotDigit;
using detail::kValueStop;

// The scan of a text, tag by tag. The text ends in a NUL (a std::string's), which no
// class of byte the scan looks for takes in: the scans stop there without a bound.
class Compactor {
 public:
  Compactor(const std::string& text, char* out, Compaction& c)
      : begin_(text.data()), end_(text.data() + text.size()), out_(out), c_(c) {}

  // False when the text is to be read whole.
  bool Run() {
    const char* i = begin_;
    while (i < end_) {
      // What stands between two tags is mostly a line end and an indentation: looked at
      // a byte at a time first.
      const char* p = i;
      const char* near = std::min(end_, i + 16);
      while (p < near && *p != '<') ++p;
      if (p == near && p < end_) {
        const void* lt = std::memchr(p, '<', static_cast<size_t>(end_ - p));
        p = lt ? static_cast<const char*>(lt) : end_;
      }
      Put(i, p);
      if (p >= end_) break;
      if (!Markup(p, i)) return false;
    }
    return true;
  }
  size_t Size() const noexcept { return o_; }

 private:
  void Put(const char* from, const char* to) {
    const size_t len = static_cast<size_t>(to - from);
    if (len <= 16) {
      for (size_t k = 0; k < len; ++k) out_[o_ + k] = from[k];
    } else {
      std::memcpy(out_ + o_, from, len);
    }
    o_ += len;
  }
  // Just past the first `what` from `from` on; null when it is not there.
  const char* After(std::string_view what, const char* from) const {
    const std::string_view rest(from, static_cast<size_t>(end_ - from));
    const size_t at = rest.find(what);
    return at == std::string_view::npos ? nullptr : from + at + what.size();
  }
  bool At(const char* p, std::string_view lead) const {
    return static_cast<size_t>(end_ - p) >= lead.size() && std::memcmp(p, lead.data(), lead.size()) == 0;
  }
  static const char* SkipBlanks(const char* p) {
    while (ClassOf(*p) & kBlank) ++p;
    return p;
  }

  // The markup at p (its '<'), put out with the attributes of a plain start tag taken
  // out; `end` just past it. False for markup the scan does not know.
  bool Markup(const char* p, const char*& end) {
    const char next = p[1];
    if (ClassOf(next) & kNameStart) return StartTag(p, end);
    if (next == '/') {
      end = After(">", p + 2);
    } else if (At(p, "<!--")) {
      end = After("-->", p + 4);
    } else if (At(p, "<![CDATA[")) {
      end = After("]]>", p + 9);
    } else if (next == '?') {
      end = After("?>", p + 2);
    } else {
      return false;
    }
    if (!end) return false;
    Put(p, end);
    return true;
  }

  bool StartTag(const char* p, const char*& end) {
    const char* j = p + 2;
    while (ClassOf(*j) & kName) ++j;
    const char* const nameEnd = j;
    bool plain = true, attrs = false, shortValues = true;
    const char* close = nullptr;
    for (;;) {
      const char* k = SkipBlanks(j);
      const char c = *k;
      if (c == '>') {
        close = k;
        end = k + 1;
        break;
      }
      if (c == '/') {
        if (k[1] != '>') return false;
        close = k;
        end = k + 2;
        break;
      }
      // An attribute: after a blank, as the library asks.
      if (k == j || !(ClassOf(c) & kNameStart)) return false;
      const char* e = k + 1;
      while (ClassOf(*e) & kName) ++e;
      if (c == 'x' && e - k >= 5 && std::memcmp(k, "xmlns", 5) == 0 && (e - k == 5 || k[5] == ':')) plain = false;
      const char* q = *e == '=' ? e : SkipBlanks(e);
      if (*q != '=') return false;
      ++q;
      if (ClassOf(*q) & kBlank) q = SkipBlanks(q);
      const char quote = *q;
      if (quote != '"' && quote != '\'') return false;
      // The value up to its closing quote; anything reading would change makes the tag
      // go whole.
      // Whether it is short (IsShortValue) is seen on the way: a name's first letter, or
      // digits alone after a sign.
      const char* v = q + 1;
      const char first = *v;
      const bool named = (ClassOf(first) & kNameStart) && first != ':';
      v += (first == '-');
      const char* const digits = v;
      uint8_t seen = 0;
      for (;;) {
        uint8_t cl;
        while (!((cl = ClassOf(*v)) & kValueStop)) {
          seen |= cl;
          ++v;
        }
        if (*v == quote) break;
        if (v >= end_) return false;
        if (*v != '"' && *v != '\'') plain = false;
        seen |= kNotDigit;
        ++v;
      }
      attrs = true;
      shortValues = shortValues && (named || (!(seen & kNotDigit) && v > digits && v - digits <= 9));
      j = v + 1;
    }
    if (!plain || !attrs) {
      Put(p, end);
      return true;
    }
    Put(p, nameEnd);
    c_.at.push_back(static_cast<uint32_t>(o_));
    removed_ += static_cast<size_t>(close - nameEnd);
    c_.taken.push_back(static_cast<uint32_t>(removed_));
    c_.shortValues.push_back(shortValues);
    Put(close, end);
    return true;
  }

  const char* begin_;
  const char* end_;
  char* out_;
  size_t o_ = 0;
  size_t removed_ = 0;
  Compaction& c_;
};

}  // namespace

bool Compacting() noexcept { return compacting.load(std::memory_order_relaxed); }
void SetCompacting(bool on) noexcept { compacting.store(on, std::memory_order_relaxed); }

char* Compact(const std::string& text, size_t& size, Compaction& c) {
  c = Compaction();
  size = 0;
  // (A place in the text, plus one, is kept in 31 bits.)
  if (text.size() >= INT32_MAX || text.empty()) return nullptr;
  char* out = static_cast<char*>(pugi::get_memory_allocation_function()(text.size()));
  if (!out) throw std::bad_alloc();
  Compactor scan(text, out, c);
  if (!scan.Run() || c.at.empty()) {
    pugi::get_memory_deallocation_function()(out);
    c = Compaction();
    return nullptr;
  }
  size = scan.Size();
  c.at.shrink_to_fit();
  c.taken.shrink_to_fit();
  c.shortValues.shrink_to_fit();
  // Room for the whole text was taken, a fraction of it written: the buffer the library
  // keeps is taken again at its size (the pages never written were never the process's).
  if (size < text.size() / 2) {
    char* fit = static_cast<char*>(pugi::get_memory_allocation_function()(size ? size : 1));
    if (fit) {
      std::memcpy(fit, out, size);
      pugi::get_memory_deallocation_function()(out);
      out = fit;
    }
  }
  return out;
}

KeptText::~KeptText() {
  if (mirror_) ::munmap(mirror_, mirrorSize_);
}

void KeptText::Adopt(const char* buffer, size_t size, Compaction&& c) {
  buffer_ = buffer;
  bufferSize_ = size;
  at_ = std::move(c.at);
  taken_ = std::move(c.taken);
  short_ = std::move(c.shortValues);
  hint_ = 0;
}

bool KeptText::IndexElements(const pugi::xml_document& doc) {
  if (at_.empty()) return true;
  size_t next = 0;
  // In the order of the text: an element's tag is the next one left whose place is
  // just after the element's name.
  Node n = Node(doc.first_child());
  const Node top = Node(static_cast<pugi::xml_node>(doc));
  while (n && next < at_.size()) {
    if (n.type() == pugi::node_element) {
      const char* name = n.name();
      const uintptr_t a = reinterpret_cast<uintptr_t>(name) - reinterpret_cast<uintptr_t>(buffer_);
      // Names are short: measured in line.
      size_t len = 0;
      while (name[len]) ++len;
      if (a < bufferSize_ && at_[next] == a + len) {
        const size_t from = at_[next] + (next ? taken_[next - 1] : 0);
        left_.Set(n.Address(), static_cast<uint32_t>(from + 1) | (short_[next] ? kShort : 0));
        ++next;
      }
      if (Node child = n.firstChild()) {
        n = child;
        continue;
      }
    }
    Node after = n.nextSibling();
    while (!after) {
      n = n.parent();
      if (!n || n == top) break;
      after = n.nextSibling();
    }
    n = after;
  }
  if (next == at_.size()) return true;
  left_.Clear();
  return false;
}

size_t KeptText::ToSource(size_t offset) const noexcept {
  if (at_.empty()) return offset;
  // k: the number of tags taken out at or before `offset`.
  size_t k = hint_;
  const size_t count = at_.size();
  auto fits = [&](size_t m) { return (m == 0 || at_[m - 1] <= offset) && (m == count || at_[m] > offset); };
  if (!(k <= count && fits(k))) {
    if (k < count && fits(k + 1)) {
      ++k;
    } else {
      k = static_cast<size_t>(std::upper_bound(at_.begin(), at_.end(), static_cast<uint32_t>(std::min<size_t>(offset, UINT32_MAX))) -
                              at_.begin());
    }
    hint_ = k;
  }
  return offset + (k ? taken_[k - 1] : 0);
}

ptrdiff_t KeptText::SourceOffsetOf(pugi::xml_node n) const noexcept {
  const ptrdiff_t off = n.offset_debug();
  if (off < 0) return off;
  return static_cast<ptrdiff_t>(ToSource(static_cast<size_t>(off)));
}

char* KeptText::Mirror() {
  if (!mirror_) {
    void* m = ::mmap(nullptr, source.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    mirror_ = static_cast<char*>(m);
    mirrorSize_ = source.size();
  }
  return mirror_;
}

void KeptText::Bring(pugi::xml_node n) {
  const char* attrs = LeftAt(n);
  if (!attrs) return;
  char* mirror = Mirror();
  // Each attribute as the library reads one in place: its name and its value where they
  // stand, each ended where it ends in the text (at the '=' or blank after the name, at
  // the closing quote).
  ForEachPlainAttr(attrs, [&](std::string_view name, std::string_view value) {
    char* nm = mirror + (name.data() - source.data());
    char* v = mirror + (value.data() - source.data());
    std::memcpy(nm, name.data(), name.size());
    nm[name.size()] = '\0';
    std::memcpy(v, value.data(), value.size());
    v[value.size()] = '\0';
    pugi::xml_attribute a = n.append_attribute("");
    if (!a) throw std::bad_alloc();
    detail::AttrRecord* r;
    std::memcpy(&r, &a, sizeof r);
    r->name = nm;
    r->value = v;
    return true;
  });
  left_.Set(NodeAddress(n), 0);
}

namespace {
// Calls f for a node and every node below it, in document order, while `more` holds.
template <class F, class More>
void ForSubtree(pugi::xml_node top, F f, More more) {
  f(top);
  for (pugi::xml_node n = top.first_child(); n && more();) {
    f(n);
    if (pugi::xml_node c = n.first_child()) {
      n = c;
      continue;
    }
    while (n && n != top && !n.next_sibling()) n = n.parent();
    if (!n || n == top) break;
    n = n.next_sibling();
  }
}
}  // namespace

void KeptText::BringAll(pugi::xml_node top) {
  if (!AnyLeft() || !top) return;
  ForSubtree(
      top, [&](pugi::xml_node n) { Bring(n); }, [&] { return AnyLeft(); });
}

void KeptText::Forget(pugi::xml_node gone) {
  if (!AnyLeft() || !gone) return;
  ForSubtree(
      gone, [&](pugi::xml_node n) { left_.Set(NodeAddress(n), 0); }, [&] { return AnyLeft(); });
}

}  // namespace kzxml
