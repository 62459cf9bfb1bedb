#include "core/XMLLayout.h"

#include "core/XMLAttrWalk.h"
#include "core/XMLLayoutTags.h"
#include "core/XMLLayoutText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kzxml {

void EditMarks::Forget(pugi::xml_node gone) {
  if (Empty()) return;
  struct Walker : pugi::xml_tree_walker {
    NodeTable<uint8_t>* table;
    NodeTable<uint32_t>* setHead;
    bool for_each(pugi::xml_node& n) override {
      table->Set(n.internal_object(), 0);
      setHead->Set(n.internal_object(), 0);
      return true;
    }
  } walker;
  walker.table = &table_;
  walker.setHead = &setHead_;
  table_.Set(gone.internal_object(), 0);
  setHead_.Set(gone.internal_object(), 0);
  gone.traverse(walker);
}

namespace {

constexpr size_t npos = std::string_view::npos;

using namespace layout;

// The part of a lead after its last line end: the indentation it gives.
std::string IndentOf(std::string_view lead) {
  size_t nl = lead.find_last_of('\n');
  return nl == npos ? std::string() : std::string(lead.substr(nl + 1));
}

struct SinkWriter : pugi::xml_writer {
  Sink& out;
  explicit SinkWriter(Sink& o) : out(o) {}
  void write(const void* data, size_t size) override { out.Put(static_cast<const char*>(data), size); }
};

class Writer : StartTags {
 public:
  Writer(const KeptText& kept, const EditMarks& marks, Sink& out) : StartTags(kept, marks, out) {}

  bool Document(const pugi::xml_document& doc) {
    if (m_.Of(doc.internal_object()) & EditMarks::kReshaped) return false;
    Defaults(doc);
    size_t pos = 0;
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const uint8_t bits = m_.Of(c);
      if (!(bits & EditMarks::kTouched)) continue;
      const size_t start = StartOf(c);
      if (start == npos || start < pos) return false;
      Copy(pos, start);
      pos = Write(c, start, bits);
    }
    Copy(pos, s_.size());
    return true;
  }

 private:
  // The layout new parts take where no neighbour shows one.
  void Defaults(const pugi::xml_document& doc) {
    size_t nl = s_.find('\n');
    nl_ = nl == npos ? "" : (nl > 0 && s_[nl - 1] == '\r') ? "\r\n" : "\n";
    unit_ = "\t";
    for (size_t p = nl; p != npos && p < s_.size(); p = s_.find('\n', p + 1)) {
      size_t q = p + 1;
      while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\t')) ++q;
      if (q > p + 1 && q < s_.size() && s_[q] == '<') {
        unit_ = std::string(s_.substr(p + 1, q - p - 1));
        break;
      }
    }
    size_t from = 0;
    if (pugi::xml_node root = doc.document_element()) {
      size_t r = StartOf(root);
      if (r != npos) from = r;
    }
    size_t slash = s_.find("/>", from);
    emptyEnd_ = slash != npos && slash > 0 && s_[slash - 1] != ' ' ? "/>" : " />";
    quote_ = '"';
    for (size_t eq = s_.find('=', from); eq != npos; eq = s_.find('=', eq + 1)) {
      size_t q = eq + 1;
      while (q < s_.size() && IsBlank(s_[q])) ++q;
      if (q < s_.size() && (s_[q] == '"' || s_[q] == '\'')) {
        quote_ = s_[q];
        break;
      }
    }
  }

  // The same for a node known to be an element. Its name, read where it stands, shows
  // the place without a call into the library; a name made since shows none.
  size_t StartOfElement(Node n) const {
    const size_t at = PlaceOf(n.name());
    if (at != npos) return at >= 1 && s_[at - 1] == '<' ? at - 1 : npos;
    const ptrdiff_t off = kept_.SourceOffsetOf(n.Handle());
    if (off < 1 || static_cast<size_t>(off) > s_.size()) return npos;
    const size_t p = static_cast<size_t>(off) - 1;
    return s_[p] == '<' ? p : npos;
  }

  // The end of the node that starts at p.
  size_t SkipNode(size_t p) const {
    if (p >= s_.size()) return s_.size();
    if (s_[p] != '<') return Find('<', p);
    if (At(p, "<!--")) return FindText("-->", p + 4);
    if (At(p, "<![CDATA[")) return FindText("]]>", p + 9);
    if (At(p, "<?")) return FindText("?>", p + 2);
    if (At(p, "<!")) return SkipDeclaration(p);
    bool empty = false;
    size_t i = TagEndAlong(p, empty);
    if (empty) return i;
    return ContentEnd(i, true);
  }

  // A <!...> declaration (with an internal subset in brackets).
  size_t SkipDeclaration(size_t p) const {
    int brackets = 0;
    for (size_t i = p + 2; i < s_.size(); ++i) {
      const char c = s_[i];
      if (c == '"' || c == '\'') {
        i = Find(c, i + 1);
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        return i + 1;
      }
    }
    return s_.size();
  }

  // From p inside an element's content: where its end tag starts, or (pastEnd) where it ends.
  size_t ContentEnd(size_t p, bool pastEnd) const {
    size_t i = p;
    int depth = 0;
    while (true) {
      i = Find('<', i);
      if (i + 1 >= s_.size()) return s_.size();
      const char c = s_[i + 1];
      if (c == '/') {
        if (depth == 0 && !pastEnd) return i;
        i = Find('>', i) + 1;
        if (depth == 0) return i;
        --depth;
      } else if (c == '!' || c == '?') {
        i = SkipNode(i);
      } else {
        bool empty = false;
        i = TagEndAlong(i, empty);
        if (!empty) ++depth;
      }
    }
  }

  // The white space before a node at `start` that stands on its own (after a tag, not
  // the tail of a text).
  size_t LeadStart(size_t start, size_t floor) const {
    size_t i = start;
    while (i > floor && IsBlank(s_[i - 1])) --i;
    if (i == start) return start;
    return (i == floor || s_[i - 1] == '>') ? i : start;
  }
  std::string_view Lead(size_t start) const {
    size_t ls = LeadStart(start, 0);
    return s_.substr(ls, start - ls);
  }
  std::string Derived(const std::string& indent) const { return nl_.empty() ? std::string() : nl_ + indent + unit_; }

  static bool HasText(pugi::xml_node n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) return true;
    return false;
  }

  // An element read from the source at `start`, with whatever changed in it; its end.
  size_t Write(pugi::xml_node n, size_t start) {
    return Write(n, start, n.type() == pugi::node_element ? m_.Of(n) : 0);
  }
  // The same with the node's marks known.
  size_t Write(pugi::xml_node n, size_t start, uint8_t bits) {
    if (!(bits & EditMarks::kTouched)) {
      const size_t end = SkipNode(start);
      Copy(start, end);
      return end;
    }
    const bool reshaped = (bits & EditMarks::kReshaped) != 0;
    bool empty = false, open = false;
    size_t tagEnd;
    if (bits & EditMarks::kRetagged) {
      const size_t at = out_.Here();
      bool formed = false;
      if (!(bits & EditMarks::kDropped)) {
        formed = !(bits & EditMarks::kAppended) && FormStartTagListed(n, start, reshaped, tagEnd, empty, open);
        if (!formed) {
          out_.Back(at);
          formed = FormStartTagQuick(n, start, reshaped, tagEnd, empty, open);
        }
      }
      if (!formed) {
        out_.Back(at);
        formed = FormStartTagInPlace(n, start, reshaped, tagEnd, empty, open);
      }
      if (!formed) {
        out_.Back(at);
        // Read as it is formed: its attributes are gone through once.
        const StartTag t = ReadStartTag(start);
        tagEnd = t.end;
        empty = t.empty;
        open = !empty || (reshaped && n.first_child());
        FormStartTag(n, start, t, open);
      }
    } else {
      tagEnd = TagEnd(start, empty);
      open = !empty || (reshaped && n.first_child());
      if (empty && open) {
        size_t e = tagEnd - 2;  // before "/>"
        while (e > start && IsBlank(s_[e - 1])) --e;
        Copy(start, e);
        out_.Put('>');
      } else {
        Copy(start, tagEnd);
      }
    }
    if (!open) return tagEnd;
    if (empty) {
      // It had no content: all of it is new.
      Content(n, IndentOf(Lead(start)), tagEnd, npos);
      PutEndTag(n);
      return tagEnd;
    }
    const size_t closeStart = reshaped ? ContentEnd(tagEnd, false) : npos;
    size_t pos = tagEnd;
    if (!reshaped) {
      // (Walked in the document's records: no call into the library for each child.)
      for (Node c = Node(n).firstChild(); c; c = c.nextSibling()) {
        if (c.type() != pugi::node_element) continue;
        const uint8_t childBits = m_.Of(c.Address());
        if (!(childBits & EditMarks::kTouched)) continue;
        const size_t cs = StartOfElement(c);
        if (cs == npos || cs < pos) continue;  // cannot be: a new child reshapes its parent
        Copy(pos, cs);
        pos = Write(c.Handle(), cs, childBits);
      }
      const size_t close = ContentEnd(pos, false);
      Copy(pos, close);
      pos = close;
    } else {
      Content(n, IndentOf(Lead(start)), tagEnd, closeStart);
      pos = closeStart;
    }
    const size_t end = Find('>', pos) + 1;
    Copy(pos, end);
    return end;
  }

  // The children of an element whose children changed, each after its lead, then the
  // white space before its end tag. `closeStart` is npos for an element without content
  // in the source (new, or empty there).
  void Content(pugi::xml_node n, const std::string& indent, size_t tagEnd, size_t closeStart) {
    const bool text = HasText(n);
    char quote = 0;  // of the new children, found when the first comes
    std::string lead;
    bool haveLead = false, formedLead = false, anyElement = false;
    // White space after a text would become part of it.
    bool afterText = false;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) anyElement = true;
      const bool wasText = afterText;
      afterText = c.type() == pugi::node_pcdata;
      const size_t cs = StartOf(c);
      if (cs != npos) {
        lead.assign(Lead(cs));
        haveLead = true;
        if (!wasText) out_.Put(lead);
        Write(c, cs);
        continue;
      }
      if (!haveLead) {
        // The first original child after this one shows the lead; else it is derived.
        for (pugi::xml_node d = c.next_sibling(); d && !haveLead; d = d.next_sibling()) {
          const size_t ds = StartOf(d);
          if (ds == npos) continue;
          lead.assign(Lead(ds));
          haveLead = true;
        }
        if (!haveLead) {
          lead = Derived(indent);
          haveLead = true;
          formedLead = true;
        }
      }
      if (!text) out_.Put(lead);
      if (!quote) quote = QuoteAmong(n);
      Form(c, IndentOf(lead), quote);
    }
    if (afterText) return;
    std::string_view trail;
    if (closeStart != npos) {
      const size_t ts = LeadStart(closeStart, tagEnd);
      trail = s_.substr(ts, closeStart - ts);
    }
    if (trail.empty() && formedLead && anyElement && !text && !nl_.empty()) {
      out_.Put(nl_);
      out_.Put(indent);
    } else {
      out_.Put(trail);
    }
  }

  void PutEndTag(pugi::xml_node n) {
    out_.Put("</", 2);
    out_.Put(std::string_view(n.name()));
    out_.Put('>');
  }

  // A node made since the load, in the layout of its neighbours.
  void Form(pugi::xml_node n, const std::string& indent, char quote) {
    switch (n.type()) {
      case pugi::node_element: {
        out_.Put('<');
        out_.Put(std::string_view(n.name()));
        for (Attr a = Attr::First(n); a; a = a.next()) {
          out_.Put(' ');
          out_.Put(std::string_view(a.name()));
          out_.Put('=');
          out_.Put(quote);
          out_.PutEscaped(a.value(), quote);
          out_.Put(quote);
        }
        if (!n.first_child()) {
          out_.Put(emptyEnd_);
          return;
        }
        out_.Put('>');
        Content(n, indent, 0, npos);
        PutEndTag(n);
        return;
      }
      case pugi::node_pcdata: out_.PutEscaped(n.value(), false, 0); return;
      case pugi::node_cdata:
        out_.Put("<![CDATA[", 9);
        out_.Put(std::string_view(n.value()));
        out_.Put("]]>", 3);
        return;
      default: {
        SinkWriter w(out_);
        n.print(w, "", pugi::format_raw, pugi::encoding_utf8);
        return;
      }
    }
  }

  std::string nl_, unit_, emptyEnd_;
};

}  // namespace

bool WriteKeepingLayout(const KeptDocument& doc, const EditMarks& marks, std::string& out) {
  const std::string_view source = doc.kept.source;
  Sink sink(out, source.size() + source.size() / 16);
  Writer w(doc.kept, marks, sink);
  if (w.Document(doc)) {
    sink.Done();
    return true;
  }
  sink.Undo();
  return false;
}

}  // namespace kzxml
