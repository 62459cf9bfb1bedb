// The start tags the layout writer (XMLLayout.cpp) forms for elements whose attributes
// changed, and the reading of the source text they rest on. Used by that writer alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/XMLAttrWalk.h"
#include "core/XMLKeptText.h"
#include "core/XMLLayout.h"
#include "core/XMLLayoutText.h"

namespace kzxml::layout {

class StartTags {
 public:
  StartTags(const KeptText& kept, const EditMarks& marks, Sink& out)
      : s_(kept.source), kept_(kept), m_(marks), out_(out) {}

 protected:
  static constexpr size_t npos = std::string_view::npos;

  void Copy(size_t a, size_t b) {
    if (b > a) out_.Put(s_.data() + a, b - a);
  }
  // Pieces of the source copied one after another are gathered into a run and go out
  // in one piece.
  struct CopyRun {
    StartTags& w;
    size_t from, to;
    void Add(size_t a, size_t b) {
      if (a != to) {
        w.Copy(from, to);
        from = a;
      }
      to = b;
    }
    void Flush() {
      w.Copy(from, to);
      from = to;
    }
  };
  size_t Find(char c, size_t from) const {
    if (from >= s_.size()) return s_.size();
    const void* p = std::memchr(s_.data() + from, c, s_.size() - from);
    return p ? static_cast<size_t>(static_cast<const char*>(p) - s_.data()) : s_.size();
  }
  size_t FindText(const char* what, size_t from) const {
    size_t at = s_.find(what, from);
    return at == npos ? s_.size() : at + std::strlen(what);
  }
  bool At(size_t p, const char* what) const { return s_.compare(p, std::strlen(what), what) == 0; }
  // The end of an element's name in the start tag beginning at `start` (its '<').
  size_t NameEnd(size_t start) const {
    const char* d = s_.data();
    const size_t size = s_.size();
    size_t i = start + 1;
    while (i < size && !IsBlank(d[i]) && d[i] != '/' && d[i] != '>') ++i;
    return i;
  }
  // Puts the close of a start tag formed from the source, whose last attribute ends at
  // `lastEnd` and whose close in the source ends at `tagEnd`: a tag read empty that is
  // to hold children (a reshaped element that has some) is opened with '>', any other
  // keeps the source's close. Whether the element is left open.
  bool CloseStartTag(CopyRun& copied, pugi::xml_node n, bool reshaped, size_t lastEnd, size_t tagEnd, bool empty) {
    const bool open = !empty || (reshaped && n.first_child());
    if (empty && open) {
      copied.Flush();
      out_.Put('>');
    } else {
      copied.Add(lastEnd, tagEnd);
      copied.Flush();
    }
    return open;
  }
  // The close of a start tag from `i` on: blanks, then ">" or "/>"; `tagEnd` is just
  // past it.
  bool CloseAt(size_t i, bool& empty, size_t& tagEnd) const {
    const char* d = s_.data();
    const size_t size = s_.size();
    while (i < size && IsBlank(d[i])) ++i;
    if (i < size && d[i] == '>') {
      empty = false;
      tagEnd = i + 1;
    } else if (i + 1 < size && d[i] == '/' && d[i + 1] == '>') {
      empty = true;
      tagEnd = i + 2;
    } else {
      return false;
    }
    return true;
  }
  // The closing quote of a value: values are short, a plain loop beats a library call.
  size_t QuoteEnd(char q, size_t from) const {
    const char* d = s_.data();
    const size_t n = s_.size();
    while (from < n && d[from] != q) ++from;
    return from;
  }

  // Where a node read from the source starts in it; npos for a node made since.
  size_t StartOf(pugi::xml_node n) const {
    if (n.type() != pugi::node_element && (m_.Of(n) & EditMarks::kRetagged)) return npos;  // a new value
    const ptrdiff_t off = kept_.SourceOffsetOf(n);
    if (off < 0 || static_cast<size_t>(off) > s_.size()) return npos;
    const size_t p = static_cast<size_t>(off);
    auto back = [&](size_t k, const char* lead) { return p >= k && At(p - k, lead) ? p - k : npos; };
    switch (n.type()) {
      case pugi::node_element: return back(1, "<");
      case pugi::node_pi: return back(2, "<?");
      case pugi::node_comment: return back(4, "<!--");
      case pugi::node_cdata: return back(9, "<![CDATA[");
      case pugi::node_pcdata: return p < s_.size() && s_[p] != '<' ? p : npos;
      default: return npos;
    }
  }

  // The first quote or '>' from `from` on; the end of the source when there is none.
  // Sixteen bytes at a time where the processor has the instructions for it.
  size_t QuoteOrClose(size_t from) const noexcept {
    const char* d = s_.data();
    const size_t n = s_.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\''), gt = _mm_set1_epi8('>');
    for (; i + 16 <= n; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, dq), _mm_cmpeq_epi8(x, sq)), _mm_cmpeq_epi8(x, gt));
      if (const int m = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    }
#endif
    while (i < n && d[i] != '"' && d[i] != '\'' && d[i] != '>') ++i;
    return i;
  }

  // The end of the start tag at p (after its '>'); empty when it ends in "/>".
  size_t TagEnd(size_t p, bool& empty) const {
    size_t i = p + 1;
    while (i < s_.size()) {
      const char c = s_[i];
      if (c == '"' || c == '\'') {
        i = QuoteEnd(c, i + 1) + 1;
      } else if (c == '>') {
        empty = s_[i - 1] == '/';
        return i + 1;
      } else {
        ++i;
      }
    }
    empty = true;
    return s_.size();
  }
  // The same for a walk over many tags (the content of an element passed over): the
  // quotes and the close looked for sixteen bytes at a time. (TagEnd stays byte by byte:
  // it is asked for one tag, mostly from near its close, where setting up the wide
  // compare costs more than the few bytes it passes; a save of a map whose every object
  // changed takes a tenth longer with it.)
  size_t TagEndAlong(size_t p, bool& empty) const {
    size_t i = p + 1;
    while ((i = QuoteOrClose(i)) < s_.size()) {
      const char c = s_[i];
      if (c == '>') {
        empty = s_[i - 1] == '/';
        return i + 1;
      }
      i = QuoteEnd(c, i + 1) + 1;
    }
    empty = true;
    return s_.size();
  }

  // The quote of the first attribute of the start tag at [p, end); 0 without one.
  char QuoteOf(size_t p, size_t end) const {
    for (size_t i = p; i < end; ++i)
      if (s_[i] == '"' || s_[i] == '\'') return s_[i];
    return 0;
  }
  // The quote of the children of n: that of the first child read with an attribute,
  // else the document's.
  char QuoteAmong(pugi::xml_node n) const {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      size_t start = StartOf(c);
      if (start == npos) continue;
      bool empty = false;
      if (char q = QuoteOf(start, TagEnd(start, empty))) return q;
    }
    return quote_;
  }

  // An attribute of a start tag in the source.
  struct SourceAttr {
    size_t lead, name, nameEnd, value, valueEnd, end;
    char quote;
  };

  // Whether the name of an attribute of the source is `name`.
  bool NameIs(const SourceAttr& sa, const char* name) const {
    const char* d = s_.data() + sa.name;
    const size_t len = sa.nameEnd - sa.name;
    size_t k = 0;
    while (k < len && d[k] == name[k] && name[k]) ++k;
    return k == len && name[len] == '\0';
  }
  // Whether the value of an attribute of the source, as it stands, reads as `value`:
  // then its bytes can be copied.
  bool KeptAsItStands(const SourceAttr& sa, const char* value) const {
    const char* d = s_.data() + sa.value;
    const size_t len = sa.valueEnd - sa.value;
    size_t k = 0;
    while (k < len && d[k] == value[k] && !kReadChanges.of[static_cast<unsigned char>(d[k])]) ++k;
    return k == len && value[len] == '\0';
  }

  // A start tag of the source as read: its attributes (in attrs_), the end of its name,
  // where what follows its last attribute begins, its end (after '>'), and whether it
  // ends in "/>".
  struct StartTag {
    size_t nameEnd = 0, tail = 0, end = 0;
    bool empty = false;
  };

  // Reads the start tag at `start` in one pass, no further than `bound`; false when it
  // does not end there as a tag read ends (then what was read is up to `bound`).
  bool ReadStartTag(size_t start, size_t bound, StartTag& t) {
    const char* d = s_.data();
    size_t i = start + 1;
    while (i < bound && !IsBlank(d[i]) && d[i] != '/' && d[i] != '>') ++i;
    t.nameEnd = t.tail = i;
    attrs_.clear();
    while (i < bound) {
      t.tail = i;
      while (i < bound && IsBlank(d[i])) ++i;
      if (i >= bound) break;
      if (d[i] == '>') {
        t.end = i + 1;
        t.empty = false;
        return true;
      }
      if (d[i] == '/') {
        if (i + 1 >= bound || d[i + 1] != '>') break;
        t.end = i + 2;
        t.empty = true;
        return true;
      }
      SourceAttr a;
      a.lead = t.tail;
      a.name = i;
      while (i < bound && d[i] != '=' && d[i] != '>' && !IsBlank(d[i])) ++i;
      a.nameEnd = i;
      while (i < bound && d[i] != '"' && d[i] != '\'' && d[i] != '>') ++i;
      if (i >= bound || d[i] == '>') break;
      a.quote = d[i];
      a.value = i + 1;
      a.valueEnd = QuoteEnd(a.quote, a.value);
      if (a.valueEnd >= bound) break;
      a.end = a.valueEnd + 1;
      i = a.end;
      t.tail = i;
      attrs_.push_back(a);
    }
    return false;
  }
  // The same for any start tag: one that does not end as read is taken up to where the
  // text shows its end.
  StartTag ReadStartTag(size_t start) {
    StartTag t;
    if (ReadStartTag(start, s_.size(), t)) return t;
    bool empty = false;
    const size_t end = TagEnd(start, empty);
    ReadStartTag(start, end, t);
    t.end = end;
    t.empty = empty;
    return t;
  }

  // The start tag of an element whose attributes changed (read into `t`), formed in one
  // pass over its attributes: the attributes it kept go out as they stand (while their
  // value is the same), those kept one after another in one piece; a changed value goes
  // in its own quotes, an added attribute after the last, in its spacing and quotes.
  void FormStartTag(pugi::xml_node n, size_t start, const StartTag& t, bool open) {
    const std::vector<SourceAttr>& attrs = attrs_;
    const size_t nameEnd = t.nameEnd, tail = t.tail, tagEnd = t.end;
    const bool wasEmpty = t.empty;
    const size_t count = attrs.size();
    char quote = 0;  // of an added attribute, found when the first comes
    // What is copied from the source is gathered into a run: attributes kept one after
    // another go out in one piece.
    CopyRun copied{*this, start, nameEnd};
    auto run = [&](size_t a, size_t b) { copied.Add(a, b); };
    auto flush = [&] { copied.Flush(); };
    size_t index = 0;
    // An attribute without a name, which no text can hold, is left out.
    for (Attr a = Attr::First(n); a; a = a.next(), ++index) {
      const char* name = a.name();
      if (!*name) continue;
      // Mostly the attribute stands where it stood.
      const SourceAttr* was = nullptr;
      if (index < count && NameIs(attrs[index], name)) {
        was = &attrs[index];
      } else {
        for (const SourceAttr& sa : attrs)
          if (NameIs(sa, name)) {
            was = &sa;
            break;
          }
      }
      const char* value = a.value();
      if (was) {
        if (KeptAsItStands(*was, value)) {
          run(was->lead, was->end);
        } else {
          run(was->lead, was->value);
          flush();
          out_.PutEscaped(value, was->quote);
          out_.Put(was->quote);
        }
        continue;
      }
      if (!quote) quote = count ? attrs.front().quote : QuoteAmong(n.parent());
      if (count) {
        run(attrs.back().lead, attrs.back().name);
        flush();
      } else {
        flush();
        out_.Put(' ');
      }
      out_.Put(std::string_view(name));
      out_.Put('=');
      out_.Put(quote);
      out_.PutEscaped(value, quote);
      out_.Put(quote);
    }
    if (wasEmpty && open) {
      flush();
      out_.Put('>');
    } else {
      run(tail, tagEnd);
      flush();
    }
  }

  // Where in the source a name or value read from it stands; npos for one made since.
  size_t PlaceOf(const char* name) const noexcept {
    const size_t at = kept_.PlaceOf(name);
    return at < s_.size() ? at : npos;
  }
  // Whether the source at p holds `name` as the name of an attribute (followed by '=' or
  // a blank); its end there.
  size_t NameAt(size_t p, const char* name) const noexcept {
    const char* d = s_.data();
    const size_t n = s_.size();
    while (p < n && *name && d[p] == *name) ++p, ++name;
    return !*name && p < n && (d[p] == '=' || IsBlank(d[p])) ? p : npos;
  }

  // The start tag of an element whose attributes changed, formed by finding each of its
  // attributes where it was read (no reading of the tag as a whole): attributes still in
  // the order and places of the source, with their values kept or changed, and any
  // added after them. False (with part of the tag put) for any other tag: the caller
  // takes it back and forms the tag from the source's own reading of it. Its output is
  // that of FormStartTag.
  bool FormStartTagInPlace(pugi::xml_node n, size_t start, bool reshaped, size_t& tagEnd, bool& empty,
                           bool& open) {
    if (!kept_.HasBuffer()) return false;
    const char* d = s_.data();
    const size_t size = s_.size();
    const size_t nameEnd = NameEnd(start);
    // `expect` is where the next attribute read from the source begins (with its lead).
    size_t expect = nameEnd, lastLead = npos, lastName = 0;
    char firstQuote = 0;
    bool tagKnown = false;
    size_t tail = 0;
    // The end of the tag from where its attributes end: blanks, then ">" or "/>".
    auto closeTag = [&]() {
      if (!CloseAt(expect, empty, tagEnd)) return false;
      tail = expect;
      tagKnown = true;
      return true;
    };
    CopyRun copied{*this, start, nameEnd};
    auto run = [&](size_t a, size_t b) { copied.Add(a, b); };
    auto flush = [&] { copied.Flush(); };
    for (Attr a = Attr::First(n); a; a = a.next()) {
      const char* name = a.name();
      if (!*name) continue;
      const size_t p = PlaceOf(name);
      if (p != npos) {
        if (tagKnown) return false;  // read from the source, yet after one added
        // Read from the source: it must stand right after the one before.
        if (p <= expect || !IsBlank(d[p - 1])) return false;
        size_t lead = p;
        while (lead > expect && IsBlank(d[lead - 1])) --lead;
        if (lead != expect) return false;
        // A value never set since the load still lies where it was read, in its quotes:
        // unless reading changed it, its bytes go out as they stand, without a comparison.
        const char* value = a.value();
        if (!m_.ValueSet(a.Address())) {
          const size_t v = PlaceOf(value);
          if (v != npos && v > p && (d[v - 1] == '"' || d[v - 1] == '\'')) {
            const char q = d[v - 1];
            size_t valueEnd = v;
            while (valueEnd < size && d[valueEnd] != q && !kReadChanges.of[static_cast<unsigned char>(d[valueEnd])])
              ++valueEnd;
            if (valueEnd < size && d[valueEnd] == q) {
              run(lead, valueEnd + 1);
              if (!firstQuote) firstQuote = q;
              lastLead = lead;
              lastName = p;
              expect = valueEnd + 1;
              continue;
            }
          }
        }
        size_t i = NameAt(p, name);
        if (i == npos) return false;
        while (i < size && d[i] != '"' && d[i] != '\'' && d[i] != '>') ++i;
        if (i >= size || d[i] == '>') return false;
        const char q = d[i];
        const size_t v = i + 1;
        // The value as it stands, compared as far as it reads as the value.
        size_t k = v;
        while (k < size && d[k] != q && *value == d[k] && !kReadChanges.of[static_cast<unsigned char>(d[k])])
          ++k, ++value;
        const bool kept = k < size && d[k] == q && !*value;
        const size_t valueEnd = kept ? k : QuoteEnd(q, k);
        if (valueEnd >= size) return false;
        if (kept) {
          run(lead, valueEnd + 1);
        } else {
          run(lead, v);
          flush();
          out_.PutEscaped(a.value(), q);
          out_.Put(q);
        }
        if (!firstQuote) firstQuote = q;
        lastLead = lead;
        lastName = p;
        expect = valueEnd + 1;
        continue;
      }
      // Added: the attributes read from the source are all there, each in its place,
      // and this one goes after the last of them, in its spacing and the first's quotes.
      if (!tagKnown && (lastLead == npos || !closeTag())) return false;
      run(lastLead, lastName);
      flush();
      out_.Put(std::string_view(name));
      out_.Put('=');
      out_.Put(firstQuote);
      out_.PutEscaped(a.value(), firstQuote);
      out_.Put(firstQuote);
    }
    // (An element whose attributes were all taken away shows an attribute where its tag
    // should end: it is left to the source's reading.)
    if (!tagKnown && !closeTag()) return false;
    open = !empty || (reshaped && n.first_child());
    if (empty && open) {
      flush();
      out_.Put('>');
    } else {
      run(tail, tagEnd);
      flush();
    }
    return true;
  }
  // Whether [from, to) of the source holds a byte that reading changes ('&', a tab, a
  // line end), or any other control byte below those: sixteen bytes at a time where the
  // processor has the instructions for it (a start tag is mostly 30 to 60 bytes), else
  // eight.
  bool MayHoldReadChanges(size_t from, size_t to) const noexcept {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const char* d = s_.data();
    size_t k = from;
#if defined(__SSE2__)
    if (to - from >= 16) {
      const __m128i amp = _mm_set1_epi8('&'), below = _mm_set1_epi8(0x0D);
      // A byte up to 0x0D is its own minimum with 0x0D.
      auto any = [&](const char* at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, amp), _mm_cmpeq_epi8(_mm_min_epu8(x, below), x));
        return _mm_movemask_epi8(hit) != 0;
      };
      for (; k + 16 <= to; k += 16)
        if (any(d + k)) return true;
      // The last sixteen bytes, overlapping those looked at.
      return k < to && any(d + to - 16);
    }
#endif
    for (; k + 8 <= to; k += 8) {
      uint64_t x;
      std::memcpy(&x, d + k, 8);
      const uint64_t amp = x ^ (kOnes * '&');
      if ((((amp - kOnes) & ~amp) | ((x - kOnes * 0x0E) & ~x)) & kHighs) return true;
    }
    for (; k < to; ++k)
      if (kReadChanges.of[static_cast<unsigned char>(d[k])]) return true;
    return false;
  }

  // The source's attributes from `from` to `to` through `copied`, each value listed in
  // setValues_ written in place of the one read unless it reads the same.
  void PutSetValues(CopyRun& copied, size_t from, size_t to) {
    const char* d = s_.data();
    size_t pos = from;
    for (const SetValueAt& sv : setValues_) {
      const char* value = sv.attr.value();
      size_t k = sv.v;
      while (k < sv.valueEnd && *value == d[k]) ++k, ++value;
      if (k == sv.valueEnd && !*value) continue;  // set to what it was read as
      copied.Add(pos, sv.v);
      copied.Flush();
      out_.PutEscaped(sv.attr.value(), sv.q);
      pos = sv.valueEnd;  // its closing quote goes with what follows
    }
    copied.Add(pos, to);
  }

  // Where the value of an attribute read from the source at p (its name `name`) begins
  // and ends (at its closing quote); false when the source shows no such attribute there.
  bool ValueAt(size_t p, const char* name, size_t& v, size_t& valueEnd, char& q) const {
    const char* d = s_.data();
    const size_t size = s_.size();
    size_t i = NameAt(p, name);
    if (i == npos) return false;
    while (i < size && d[i] != '"' && d[i] != '\'' && d[i] != '>') ++i;
    if (i >= size || d[i] == '>') return false;
    q = d[i];
    v = i + 1;
    valueEnd = QuoteEnd(q, v);
    return valueEnd < size;
  }

  // FormStartTagInPlace for an element that lost no attribute since the load: the
  // attributes read from the source all stand where they were read, one after another,
  // and any added follow them (attributes are only ever appended). Only the values set
  // since (marked) are looked at: the source between them goes out as it stands. False
  // (with nothing put) where a value read may have been changed by reading (a reference
  // or a line end or tab in the tag: such a value is written anew, as the caller does).
  bool FormStartTagQuick(pugi::xml_node n, size_t start, bool reshaped, size_t& tagEnd, bool& empty, bool& open) {
    if (!kept_.HasBuffer()) return false;
    const char* d = s_.data();
    const size_t nameEnd = NameEnd(start);
    // The values set, in order (mostly one or two), the last attribute read from the
    // source, and the first added.
    setValues_.clear();
    size_t lastName = npos;
    Attr last, added;
    for (Attr a = Attr::First(n); a; a = a.next()) {
      // Where the name stands tells whether it was read from the source (a name read
      // there is never empty): its text is not read for that.
      const char* name = a.name();
      const size_t p = PlaceOf(name);
      if (p == npos) {
        if (!*name) continue;
        added = a;
        break;
      }
      if (lastName != npos && p <= lastName) return false;
      lastName = p;
      last = a;
      if (m_.ValueSet(a.Address())) {
        SetValueAt sv{a, 0, 0, 0};
        if (!ValueAt(p, name, sv.v, sv.valueEnd, sv.q)) return false;
        setValues_.push_back(sv);
      }
    }
    if (lastName == npos) return false;
    // The end of the last attribute read, and of the tag.
    size_t lastEnd;
    if (!setValues_.empty() && setValues_.back().attr.Address() == last.Address()) {
      lastEnd = setValues_.back().valueEnd + 1;
    } else {
      size_t v, valueEnd;
      char q;
      if (!ValueAt(lastName, last.name(), v, valueEnd, q)) return false;
      lastEnd = valueEnd + 1;
    }
    if (!CloseAt(lastEnd, empty, tagEnd)) return false;
    // Nothing in the attributes that reading changes.
    if (MayHoldReadChanges(nameEnd, lastEnd)) return false;

    CopyRun copied{*this, start, nameEnd};
    PutSetValues(copied, nameEnd, lastEnd);
    if (added) {
      size_t lead = lastName;
      while (lead > nameEnd && IsBlank(d[lead - 1])) --lead;
      char quote = 0;
      for (size_t k = nameEnd; k < lastEnd && !quote; ++k)
        if (d[k] == '"' || d[k] == '\'') quote = d[k];
      for (Attr a = added; a; a = a.next()) {
        const char* name = a.name();
        if (!*name) continue;
        if (PlaceOf(name) != npos) return false;  // cannot be: one read after one added
        copied.Add(lead, lastName);
        copied.Flush();
        out_.Put(std::string_view(name));
        out_.Put('=');
        out_.Put(quote);
        out_.PutEscaped(a.value(), quote);
        out_.Put(quote);
      }
    }
    open = CloseStartTag(copied, n, reshaped, lastEnd, tagEnd, empty);
    return true;
  }

  // FormStartTagQuick for an element that neither lost nor gained an attribute since the
  // load: its attributes are those read from the source, where they were read, so only
  // the values set (listed under the element in the marks) are looked at, and the rest of
  // the tag is found in the source itself; no attribute of the element is walked. False
  // (with nothing put) where the caller's other ways are to be taken; its output is theirs.
  bool FormStartTagListed(pugi::xml_node n, size_t start, bool reshaped, size_t& tagEnd, bool& empty, bool& open) {
    if (!kept_.HasBuffer()) return false;
    const char* d = s_.data();
    const size_t size = s_.size();
    const size_t nameEnd = NameEnd(start);
    setValues_.clear();
    const bool listed = m_.ForEachSet(NodeAddress(n), [&](const void* address) {
      pugi::xml_attribute handle;
      std::memcpy(static_cast<void*>(&handle), &address, sizeof address);
      const Attr a(handle);
      const char* name = a.name();
      const size_t p = PlaceOf(name);
      if (p == npos || p <= nameEnd) return false;
      SetValueAt sv{a, 0, 0, 0};
      if (!ValueAt(p, name, sv.v, sv.valueEnd, sv.q)) return false;
      // In the order of the source (listed last set first; mostly one).
      size_t at = setValues_.size();
      setValues_.push_back(sv);
      for (; at > 0 && setValues_[at - 1].v > sv.v; --at) setValues_[at] = setValues_[at - 1];
      setValues_[at] = sv;
      return true;
    });
    if (!listed || setValues_.empty()) return false;
    // The tag's end (looked for from the last value set on: the source is a tag read),
    // and the end of its last attribute before the blanks that close it.
    tagEnd = TagEnd(setValues_.back().valueEnd, empty);
    if (tagEnd > size) return false;
    size_t lastEnd = tagEnd - (empty ? 2 : 1);
    while (lastEnd > nameEnd && IsBlank(d[lastEnd - 1])) --lastEnd;
    if (lastEnd <= setValues_.back().valueEnd || (d[lastEnd - 1] != '"' && d[lastEnd - 1] != '\'')) return false;
    // Nothing in the attributes that reading changes.
    if (MayHoldReadChanges(nameEnd, lastEnd)) return false;

    CopyRun copied{*this, start, nameEnd};
    PutSetValues(copied, nameEnd, lastEnd);
    open = CloseStartTag(copied, n, reshaped, lastEnd, tagEnd, empty);
    return true;
  }

  std::string_view s_;
  // The text's reading: where the names and values of the records stand in it.
  const KeptText& kept_;
  const EditMarks& m_;
  Sink& out_;
  // The quote of new attributes where no neighbour shows one.
  char quote_ = '"';
  std::vector<SourceAttr> attrs_;  // the start tag FormStartTag reads
  struct SetValueAt {
    Attr attr;
    size_t v, valueEnd;
    char q;
  };
  std::vector<SetValueAt> setValues_;  // the values FormStartTagQuick writes
};

}  // namespace kzxml::layout
