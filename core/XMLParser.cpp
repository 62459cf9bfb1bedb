/*
 * Loads, walks and edits an XML document held by pugixml, with a cursor that keeps a current node,
 * a stack of kept references and numbered bookmarks. Loading may compact the text so that plain
 * attributes stay in the kept text; the whole text is parsed again when the library's reading
 * disagrees with the scan. Readers take those attributes from the text where they can, and
 * anything that changes them or searches them by path first brings them into the library's
 * records. Edits tell the layout marks what changed, so GetXML can copy the parts nobody touched.
 * Deletes go through Forget before the library frees the nodes, which kills every stack reference
 * and bookmark inside the deleted subtree.
 */
#include "core/XMLParser.h"

#include <algorithm>
#include <cstring>

#include "core/AppError.h"
#include "core/ViDedodedBindings.h"

namespace {

// Beyond the default flags, comments, processing instructions and the doctype are kept as nodes in
// the tree.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

// The namespace prefix of a qualified name ("" when it has none).
std::string PrefixOf(const char* name) {
  const char* colon = std::strchr(name, ':');
  // Only the first colon counts: "a:b:c" gives "a", and "rect" gives "".
  return colon ? std::string(name, colon) : std::string();
}

// The namespace URI that a prefix has at a node (from the xmlns attributes of the
// node and its ancestors).
std::string NamespaceAt(pugi::xml_node n, const std::string& prefix) {
  // An empty prefix looks up the default namespace: "xmlns" for "", "xmlns:svg" for "svg".
  std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  for (; n; n = n.parent()) {
    // The document node at the top of the walk has no attributes and is skipped.
    if (n.type() != pugi::node_element) continue;
    if (pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
  }
  // The "xml" prefix is bound without any declaration, so it falls back to its fixed URI when no
  // ancestor declares it.
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  // An undeclared prefix gives the same "" as no namespace.
  return std::string();
}

// True also when n is the ancestor itself; the delete code uses it to find the cursor and the
// stack references inside a deleted subtree.
bool IsAncestorOrSelf(pugi::xml_node ancestor, pugi::xml_node n) {
  for (; n; n = n.parent())
    if (n == ancestor) return true;
  return false;
}

}  // namespace

clsXMLParser::clsXMLParser() { NewDocument(); }
clsXMLParser::~clsXMLParser() = default;

void clsXMLParser::NewDocument() {
  // Holders of Document() keep the old document alive, and the new generation makes every stack
  // reference of the old one stale.
  doc_ = std::make_shared<kzxml::KeptDocument>();
  NextGeneration();
  current_ = pugi::xml_node();
  putAt_ = kzxml::Attr();  // no attribute sequence goes on into a new document
  putName_ = nullptr;
  putNode_ = pugi::xml_node();
  // Bookmarks of the old document are dropped, but their numbers are never given out
  // again: an object that still holds one must not select a node of the new document.
  base_ = counter_;
  // For example, if counter_ is 7 here, base_ becomes 7 and the next bookmark is 8, stored at
  // index 0 (8 - 7 - 1).
  bookmarks_.clear();
  // The node index is built again at the first delete of the new document.
  IndexClear();
  byteOrderMark_ = false;
  marks_.Clear();
}


bool clsXMLParser::OpenFile(const std::string& path) {
  lastError_.clear();
  NewDocument();
  // Only a file open empties the stack. LoadText leaves its references there, but the new
  // generation makes them stale and Pop skips them.
  stack_.clear();
  stack_.reserve(20);
  std::string text;
  bool byteOrderMark = false;
  if (Kz_DecodeXMLFile(path, text, &byteOrderMark) == 0) {
    // On a decode failure the cursor keeps the empty document that NewDocument made.
    lastError_ = kz::GetViDedodedError();
    return false;
  }
  if (!LoadOwned(std::move(text))) return false;
  // Set only after LoadOwned, whose NewDocument clears the flag.
  byteOrderMark_ = byteOrderMark;
  return true;
}

bool clsXMLParser::LoadText(const std::string& text) { return LoadOwned(std::string(text)); }

bool clsXMLParser::LoadOwned(std::string&& text) {
  lastError_.clear();
  NewDocument();
  kzxml::KeptText& kept = doc_->kept;
  // The attributes of plain start tags are left in the kept text (XMLKeptText.h), where
  // the library's records can be read in place and made for them later.
  size_t size = 0;
  kzxml::Compaction compaction;
  // Without all three switches, a null buffer makes Parse copy the whole text.
  char* buffer = kzxml::Compacting() && kzxml::AttrRecordsReadable() && kzxml::NodeRecordsReadable()
                     ? kzxml::Compact(text, size, compaction)
                     : nullptr;
  pugi::xml_parse_result r = Parse(buffer, size, std::move(compaction), text);
  // A successful parse whose elements do not match the kept text's index is thrown away and parsed
  // again without compaction.
  if (r && !kept.IndexElements(*doc_)) {
    // The library read the tags otherwise than the scan: the text is read whole.
    NewDocument();
    r = Parse(nullptr, 0, kzxml::Compaction(), text);
  }
  if (!r) {
    // The line of the error, counted from its offset (in the text, not in the part of it
    // the library read), and that line's text.
    size_t off = r.offset < 0 ? 0 : std::min(text.size(), doc_->kept.ToSource(static_cast<size_t>(r.offset)));
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < off; ++i)
      if (text[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    // The quoted line is cut at 200 bytes, and the CR of a CR LF line is dropped.
    std::string source = text.substr(lineStart, std::min<size_t>(lineEnd - lineStart, 200));
    if (!source.empty() && source.back() == '\r') source.pop_back();
    lastError_ = std::string("Error: ") + r.description() + "\r\n" + "Source: " + source + " Line: " +
                 std::to_string(line);
    // A failed load leaves an empty document, never a partly read one.
    NewDocument();
    return false;
  }
  current_ = pugi::xml_node();
  // The cursor starts on the first element child of the root element, not on the root itself; it
  // stays null when the root has no element child.
  pugi::xml_node root = doc_->document_element();
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) {
      current_ = c;
      break;
    }
  // The source is moved in last, because the error path above still reads the text; a non-empty
  // source is what turns KeepsLayout on.
  doc_->kept.source = std::move(text);
  return true;
}

pugi::xml_parse_result clsXMLParser::Parse(char* buffer, size_t size, kzxml::Compaction&& compaction,
                                           const std::string& text) {
  if (!buffer) {
    // The whole text, in a buffer the library takes over.
    size = text.size();
    // The buffer comes from the library's own allocator because load_buffer_inplace_own takes it
    // over and frees it; empty text asks for 1 byte, so a null result can only mean failure.
    buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size ? size : 1));
    if (!buffer) throw std::bad_alloc();
    if (size) std::memcpy(buffer, text.data(), size);
  }
  doc_->kept.Adopt(buffer, size, std::move(compaction));
  return doc_->load_buffer_inplace_own(buffer, size, kParseFlags, pugi::encoding_utf8);
}

int32_t clsXMLParser::ElementDepth(int32_t limit) const {
  return HasCurrentNode() ? ElementDepthBelow(current_, limit) : 0;
}

// Walks the subtree in document order with a loop instead of recursion. Only elements are counted
// and descended into.
int32_t clsXMLParser::ElementDepthBelow(pugi::xml_node top, int32_t limit, size_t* elements) {
  if (IsNullHandle(top)) return 0;
  int32_t depth = 1, most = 0;
  // Each node is asked for its type, its first child and its next sibling once, in the
  // document's records.
  const kzxml::Node root(top);
  kzxml::Node n = root.firstChild();
  while (n) {
    if (n.type() == pugi::node_element) {
      if (elements) ++*elements;
      if (depth > most) most = depth;
      // Stops as soon as the depth passes limit, so the result is at most limit + 1 and the
      // elements count covers only what was walked. Example: for top > a > b and limit 1, b sets
      // most to 2 and the walk returns 2.
      if (most > limit) return most;
      const kzxml::Node child = n.firstChild();
      if (child) {
        n = child;
        ++depth;
        continue;
      }
    }
    kzxml::Node next = n.nextSibling();
    // Climbs until some ancestor has a next sibling, and ends when the climb reaches top.
    while (!next) {
      n = n.parent();
      --depth;
      if (n == root) return most;
      next = n.nextSibling();
    }
    n = next;
  }
  return most;
}

bool clsXMLParser::MoveTo(pugi::xml_node node) {
  if (!doc_ || IsNullHandle(node)) return false;
  current_ = node;
  return true;
}

bool clsXMLParser::SelectRoot() {
  current_ = doc_ ? doc_->document_element() : pugi::xml_node();
  return static_cast<bool>(current_);
}

// An absolute path is evaluated from the document node, a relative one from the current node. An
// expression the library rejects with an exception gives false, and the cursor stays where it was.
bool clsXMLParser::SelectNode(const std::string& path) {
  lastError_.clear();
  if (!doc_ || path.empty()) return false;
  try {
    pugi::xml_node from = path[0] == '/' ? static_cast<pugi::xml_node>(*doc_) : current_;
    if (!from) return false;
    // Attributes left in the kept text are not visible to XPath until they are brought into the
    // records.
    BringForPath(path);
    pugi::xpath_node found = from.select_node(path.c_str());
    // The cursor holds nodes only, so a path that selects an attribute gives false.
    if (!found.node() || found.attribute()) return false;
    current_ = found.node();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void clsXMLParser::BringForPath(const std::string& path) {
  // A path that looks at attributes (by "@" or by the axis) sees them in records only.
  if (doc_->kept.AnyLeft() && (path.find('@') != std::string::npos || path.find("attribute") != std::string::npos))
    doc_->kept.BringAll(*doc_);
}

bool clsXMLParser::PrevNode() {
  if (!HasCurrentNode()) return false;
  // Text, comments and other non-element siblings are skipped; on false the cursor does not move.
  for (pugi::xml_node n = current_.previous_sibling(); n; n = n.previous_sibling())
    if (n.type() == pugi::node_element) {
      current_ = n;
      return true;
    }
  return false;
}

bool clsXMLParser::NextNode() {
  if (!HasCurrentNode()) return false;
  for (pugi::xml_node n = current_.next_sibling(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) {
      current_ = n;
      return true;
    }
  return false;
}

std::string clsXMLParser::GetNodeValue() const {
  std::string out;
  if (!HasCurrentNode()) return out;
  bool first = true;
  // Joins only the direct text children, with single spaces: <a>x<b>z</b>y</a> gives "x y". CDATA
  // and the text of descendants are left out.
  for (pugi::xml_node c = current_.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata) {
      if (!first) out.push_back(' ');
      out += c.value();
      first = false;
    }
  return out;
}

namespace {
// The 1-based position a key other than a name gives; 0 for none.
int32_t PositionOf(const kz::Variant& key) {
  if (!kz::IsNumericValue(key)) return 0;
  double pos = key.NumberValue();
  // The negated test also turns NaN into 0, and 0.5 gives 0 because positions start at 1.
  if (!(pos >= 1) || pos > 1e9) return 0;
  return kz::round32(pos);
}
}  // namespace

std::string_view clsXMLParser::LeftAttr(const char* left, const kz::Variant& key, bool name) {
  const kzxml::PlainAttr a =
      key.IsString() ? kzxml::FindPlainAttr(left, key.AsString()) : kzxml::PlainAttrAt(left, PositionOf(key));
  return name ? a.name : a.value;
}

pugi::xml_attribute clsXMLParser::Attribute(const kz::Variant& key) const {
  if (!HasCurrentNode()) return pugi::xml_attribute();
  // Reads the library's records, so the current element's attributes are brought in first.
  BringCurrent();
  if (key.IsString()) return current_.attribute(key.AsString().c_str());
  const int32_t k = PositionOf(key);
  if (k == 0) return pugi::xml_attribute();
  int32_t i = 1;
  // Counts from 1: a key of 2 gives the second attribute, and a position past the last gives a
  // null attribute.
  for (pugi::xml_attribute a = current_.first_attribute(); a; a = a.next_attribute(), ++i)
    if (i == k) return a;
  return pugi::xml_attribute();
}

std::string clsXMLParser::GetNodeAttr(const kz::Variant& key) const {
  // Reads straight from the kept text without bringing the attributes in, so they stay left there.
  if (const char* left = LeftAttrs()) return std::string(LeftAttr(left, key, false));
  pugi::xml_attribute a = Attribute(key);
  return a ? a.value() : std::string();
}

int32_t clsXMLParser::GetNodeAttrCount() const {
  if (!HasCurrentNode()) return 0;
  if (LeftAttrs()) return static_cast<int32_t>(kzxml::CountAttrs(&doc_->kept, current_));
  int32_t n = 0;
  for (pugi::xml_attribute a = current_.first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

const char* clsXMLParser::FindNodeAttr(const char* name) const {
  if (!HasCurrentNode()) return nullptr;
  // The returned pointer points into the records, which is why the attributes are brought in
  // first.
  BringCurrent();
  pugi::xml_attribute a = current_.attribute(name);
  return a ? a.value() : nullptr;
}

bool clsXMLParser::IsElementNamed(const char* name) const {
  if (!HasCurrentNode() || current_.type() != pugi::node_element) return false;
  // Names are short: a plain loop beats a library call.
  const char* n = current_.name();
  while (*name && *n == *name) ++n, ++name;
  // Equal only when both names end together: "item" against "items" stops with n on 's' and gives
  // false.
  return *n == *name;
}

std::string clsXMLParser::GetAttrName(const kz::Variant& key) const {
  if (const char* left = LeftAttrs()) return std::string(LeftAttr(left, key, true));
  pugi::xml_attribute a = Attribute(key);
  return a ? a.name() : std::string();
}

std::string clsXMLParser::GetNodeName() const {
  if (!HasCurrentNode()) return std::string();
  switch (current_.type()) {
    // Text, CDATA and comment nodes get DOM-style pseudo names; other nodes give their library
    // name.
    case pugi::node_pcdata: return "#text";
    case pugi::node_cdata: return "#cdata-section";
    case pugi::node_comment: return "#comment";
    default: return current_.name();
  }
}

bool clsXMLParser::Down() {
  if (!HasCurrentNode()) return false;
  for (pugi::xml_node c = current_.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) {
      current_ = c;
      return true;
    }
  return false;
}

bool clsXMLParser::up() {
  if (!HasCurrentNode()) return false;
  pugi::xml_node p = current_.parent();
  // Stops below the document node: from the root element, up gives false and the cursor stays.
  if (!p || p.type() != pugi::node_element) return false;
  current_ = p;
  return true;
}

void clsXMLParser::Unload() {
  // Kept references now point into a document that is gone: the generation tells.
  doc_.reset();
  NextGeneration();
  current_ = pugi::xml_node();
  IndexClear();
  byteOrderMark_ = false;
  marks_.Clear();
}

// With no current node, a null reference is pushed; popping it is still alive, so Pop then clears
// the cursor.
void clsXMLParser::Push() { stack_.push_back(Keep(HasCurrentNode() ? current_ : pugi::xml_node())); }

void clsXMLParser::Pop() {
  if (stack_.empty()) return;
  Ref top = stack_.back();
  stack_.pop_back();
  // A stale or dead reference is popped all the same, and the cursor stays where it is.
  if (Alive(top)) current_ = top.node;
}

bool clsXMLParser::SetNodeAttr(const kz::Variant& key, const kz::Variant& value) {
  if (!HasCurrentNode() || current_.type() != pugi::node_element) return false;
  try {
    // The value is converted first, so a failed conversion leaves the element unchanged.
    std::string text = kz::CStr(value);
    pugi::xml_attribute a = Attribute(key);
    if (!a) {
      // A name that ends before its first byte (a NUL there) is no name.
      if (!key.IsString() || key.AsString().c_str()[0] == '\0') return false;
      // The layout marks are told before each change is made through the library.
      if (KeepsLayout()) marks_.Append(current_);
      a = current_.append_attribute(key.AsString().c_str());
      if (!a) return false;
    }
    if (KeepsLayout()) {
      marks_.Tag(current_);
      marks_.SetValue(current_, a);
    }
    return a.set_value(text.c_str());
  } catch (const kz::AppError&) {
    return false;
  }
}

void clsXMLParser::SetText(pugi::xml_node n, const std::string& text) {
  if (KeepsLayout()) marks_.Shape(n);
  // Only the first text child takes the new text; any later text children stay. An element without
  // one gets a new text child at its end.
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata) {
      // A shorter value may be written where the old one stood: the mark tells.
      if (KeepsLayout()) marks_.Tag(c);
      c.set_value(text.c_str());
      return;
    }
  n.append_child(pugi::node_pcdata).set_value(text.c_str());
}

bool clsXMLParser::SetNodeValue(const kz::Variant& value) {
  if (!HasCurrentNode() || current_.type() != pugi::node_element) return false;
  try {
    // A failed conversion (AppError) gives false with nothing changed.
    SetText(current_, kz::CStr(value));
  } catch (const kz::AppError&) {
    return false;
  }
  return true;
}

namespace {

// Appends what the printer gives straight to a text.
struct AppendWriter : pugi::xml_writer {
  std::string& out;
  explicit AppendWriter(std::string& o) : out(o) {}
  // Each piece the printer writes is appended to out as it comes.
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

namespace {
// The UTF-8 byte-order mark.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
}  // namespace

std::string clsXMLParser::GetXML() const {
  if (!doc_) return std::string();
  std::string out;
  // There are three ways out: the source unchanged, the source rewritten around the marks, or the
  // library's printer.
  if (KeepsLayout()) {
    const std::string& source = doc_->kept.source;
    // The 1/16 and 64 bytes are slack, so that a few edits do not make the text grow again.
    out.reserve(source.size() + source.size() / 16 + 64);
    if (byteOrderMark_) out = kByteOrderMark;
    if (marks_.Empty()) return out.append(source);
    if (kzxml::WriteKeepingLayout(*doc_, marks_, out)) return out;
    out.clear();  // changed at the top level: written in the cursor's layout
  }
  // The library writes what its records hold.
  doc_->kept.BringAll(*doc_);
  // A document saved again is about as long as the last time.
  out.reserve(lastXmlSize_ + lastXmlSize_ / 16 + 64);
  out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  AppendWriter writer(out);
  for (pugi::xml_node n = doc_->first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_declaration) continue;  // ours above says what is true
    // Indented with tabs; the text is always UTF-8.
    n.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
  }
  // lastXmlSize_ is mutable, so this const method can keep the length for the next reserve.
  lastXmlSize_ = out.size();
  return out;
}

bool clsXMLParser::SaveToFile(const std::string& path, int32_t mode) {
  lastError_.clear();
  if (!doc_) {
    lastError_ = "No document to save.";
    return false;
  }
  // Nothing changed: the text read goes back as it is.
  const bool asRead = KeepsLayout() && !byteOrderMark_ && marks_.Empty();
  if (Kz_EncodeXMLFile(path, asRead ? doc_->kept.source : GetXML(), mode) == 0) {
    lastError_ = kz::GetViDedodedError();
    return false;
  }
  return true;
}

clsXMLParser::Mark* clsXMLParser::Slot(int32_t bookmark) {
  if (bookmark <= base_ || bookmark > counter_) return nullptr;
  const size_t at = static_cast<size_t>(bookmark - base_) - 1;
  // Example: with base_ 7, bookmark 9 is at index 1; 7 or less, or a number above counter_, gives
  // null.
  return at < bookmarks_.size() ? &bookmarks_[at] : nullptr;
}

pugi::xml_node clsXMLParser::Resolve(int32_t bookmark) const {
  // Slot does not change anything, so the const_cast only lets this const method reuse it.
  const Mark* slot = const_cast<clsXMLParser*>(this)->Slot(bookmark);
  if (!slot || !doc_) return pugi::xml_node();
  const Mark& r = *slot;
  // A removed bookmark (not Present) and one whose node was deleted (Dead) both give null.
  if (!r.Present() || r.Dead()) return pugi::xml_node();
  return r.Node();
}

bool clsXMLParser::InsertNodeBefore(const std::string& name, int32_t bookmark, const kz::Variant& text) {
  lastError_.clear();
  pugi::xml_node before = Resolve(bookmark);
  if (!before) {
    lastError_ = "Invalid bookmark";
    return false;
  }
  // The bookmarked node must be a direct child of the current node and the name must not be empty;
  // these failures leave lastError_ empty.
  if (!HasCurrentNode() || before.parent() != current_ || name.empty()) return false;
  try {
    // The text is converted before the insert, so a failed conversion adds no node.
    std::string t = kz::CStr(text);
    pugi::xml_node n = current_.insert_child_before(name.c_str(), before);
    if (!n) return false;
    if (KeepsLayout()) marks_.Shape(current_);
    if (!text.IsEmpty()) SetText(n, t);
  } catch (const kz::AppError&) {
    return false;
  }
  return true;
}

bool clsXMLParser::CreateNode(const std::string& name, const kz::Variant& text, const std::string& ns) {
  if (!doc_ || name.empty()) return false;
  // With no current node, the new node goes under the document node, and only while the document
  // has no root element yet.
  pugi::xml_node parent = current_ ? current_ : static_cast<pugi::xml_node>(*doc_);
  if (parent.type() != pugi::node_element && parent.type() != pugi::node_document) return false;
  if (parent.type() == pugi::node_document && doc_->document_element()) return false;
  try {
    std::string t = text.IsEmpty() ? std::string() : kz::CStr(text);
    pugi::xml_node n = parent.append_child(name.c_str());
    if (!n) return false;
    if (KeepsLayout()) marks_.Shape(parent);
    std::string prefix = PrefixOf(name.c_str());
    // An xmlns attribute is added only where the URI in scope differs. Under a parent with
    // xmlns="u", the ns "u" adds nothing, while the ns "" adds xmlns="".
    if (NamespaceAt(parent, prefix) != ns) {
      std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
      n.append_attribute(attr.c_str()).set_value(ns.c_str());
    }
    if (!text.IsEmpty()) SetText(n, t);
    // The cursor moves to the new node.
    current_ = n;
  } catch (const kz::AppError&) {
    return false;
  }
  return true;
}

std::string clsXMLParser::GetNodeNamespace() const {
  if (!HasCurrentNode()) throw kz::AppError(91, "clsXMLParser", "Object variable or With block variable not set");
  if (current_.type() != pugi::node_element) return std::string();
  return NamespaceAt(current_, PrefixOf(current_.name()));
}

void clsXMLParser::Forget(pugi::xml_node gone) {
  for (auto& r : stack_)
    if (Alive(r) && r.node && IsAncestorOrSelf(gone, r.node)) r.dead = true;
  IndexBookmarks();
  // An empty index means no live bookmark points at any node, so the subtree walk is skipped.
  if (nodeIndex_.Empty()) return;
  // The bookmarks of every node of the subtree, found through the node index.
  IndexDropNode(gone.internal_object());
  struct Walker : pugi::xml_tree_walker {
    clsXMLParser* self;
    bool for_each(pugi::xml_node& n) override {
      self->IndexDropNode(n.internal_object());
      return true;
    }
  } walker;
  walker.self = this;
  gone.traverse(walker);
}

void clsXMLParser::IndexBookmarks() {
  if (indexed_) return;
  // In the order made, as AddBookmark chains them once indexed.
  for (size_t i = 0; i < bookmarks_.size(); ++i) {
    const Mark& r = bookmarks_[i];
    if (!doc_ || !r.Present() || r.Dead() || !r.Address()) continue;
    const int32_t bookmark = base_ + static_cast<int32_t>(i) + 1;
    // Exchange makes this bookmark the head for its node and returns the old head, which is
    // chained after it. Bookmarks 8 and 9 on one node leave head 9 with sameNode_[9] = 8.
    if (const int32_t first = nodeIndex_.Exchange(r.Address(), bookmark)) SetNextSame(bookmark, first);
  }
  indexed_ = true;
}

void clsXMLParser::IndexRemove(const void* node, int32_t bookmark) {
  const int32_t first = nodeIndex_.Get(node);
  if (first == 0) return;
  const int32_t after = NextSame(bookmark);
  if (first == bookmark) {
    nodeIndex_.Set(node, after);
  } else {
    // The chain is singly linked, so the link before the bookmark is found by a walk. In the chain
    // 9 -> 8 -> 5, removing 8 makes 9 point to 5.
    for (int32_t b = first; b != 0; b = NextSame(b))
      if (NextSame(b) == bookmark) {
        SetNextSame(b, after);
        break;
      }
  }
  SetNextSame(bookmark, 0);
}

void clsXMLParser::IndexDropNode(const void* node) {
  const int32_t first = nodeIndex_.Get(node);
  if (first == 0) return;
  for (int32_t b = first; b != 0;) {
    // Every bookmark chained on the node is killed and unlinked; At is valid here because the
    // index holds only bookmarks of the current document.
    At(b).Kill();
    const int32_t next = NextSame(b);
    SetNextSame(b, 0);
    b = next;
  }
  nodeIndex_.Set(node, 0);
}

void clsXMLParser::IndexClear() {
  nodeIndex_.Clear();
  sameNode_.clear();
  indexed_ = false;
}

bool clsXMLParser::DeleteNode(const std::string& path) {
  if (!doc_ || path.empty()) return false;
  pugi::xml_node found;
  try {
    pugi::xml_node from = path[0] == '/' ? static_cast<pugi::xml_node>(*doc_) : current_;
    if (!from) return false;
    BringForPath(path);
    pugi::xpath_node x = from.select_node(path.c_str());
    // As in SelectNode, an attribute result is refused.
    if (x.attribute()) return false;
    found = x.node();
  } catch (const std::exception&) {
    return false;
  }
  if (!found) return false;
  pugi::xml_node parent = found.parent();
  // The document node has no parent and cannot be deleted.
  if (!parent) return false;
  // Everything that may keep a handle into the subtree lets go before remove_child frees it: the
  // attribute sequence, the cursor, the stack and bookmarks, the kept text and the layout marks.
  EndAttrSequence();
  // The cursor never keeps a node that is about to be freed.
  if (current_ && IsAncestorOrSelf(found, current_))
    current_ = parent.type() == pugi::node_element ? parent : pugi::xml_node();
  Forget(found);
  doc_->kept.Forget(found);
  if (KeepsLayout()) {
    marks_.Forget(found);
    marks_.Shape(parent);
  }
  return parent.remove_child(found);
}

bool clsXMLParser::CreateDocument(const std::string& root, const std::string& ns) {
  // Checked before NewDocument, so an empty name keeps the old document.
  if (root.empty()) return false;
  NewDocument();
  // The source stays empty, so a document made here is written by the printer, which skips this
  // declaration and writes its own.
  pugi::xml_node decl = doc_->append_child(pugi::node_declaration);
  decl.append_attribute("version").set_value("1.0");
  decl.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node r = doc_->append_child(root.c_str());
  if (!ns.empty()) {
    std::string prefix = PrefixOf(root.c_str());
    std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    r.append_attribute(attr.c_str()).set_value(ns.c_str());
  }
  current_ = r;
  return true;
}

// Without a current node the bookmark points at no node, and Resolve gives null for it.
int32_t clsXMLParser::AddBookmark() { return AddBookmark(HasCurrentNode() ? current_ : pugi::xml_node()); }

int32_t clsXMLParser::AddBookmark(pugi::xml_node node) {
  // 0 is never a valid bookmark, since Slot refuses every number at or below base_, which is never
  // negative.
  if (counter_ == INT32_MAX) return 0;  // no number left: no bookmark
  ++counter_;
  const Mark r(doc_ ? node : pugi::xml_node());
  // Every number from base_ on has its entry: the new one is the last.
  if (indexed_ && r.Address()) {
    if (const int32_t first = nodeIndex_.Exchange(r.Address(), counter_)) SetNextSame(counter_, first);
  }
  bookmarks_.push_back(r);
  return counter_;
}

bool clsXMLParser::RemoveBookmark(int32_t bookmark) {
  Mark* slot = Slot(bookmark);
  if (!slot) return false;
  Mark& r = *slot;
  if (!r.Present()) return false;
  if (indexed_ && doc_ && !r.Dead() && r.Address()) IndexRemove(r.Address(), bookmark);
  // The number is not given out again; a second remove finds the entry not Present and gives
  // false.
  r = Mark();
  return true;
}

const clsXMLParser::Mark* clsXMLParser::LiveMark(int32_t bookmark) const noexcept {
  if (bookmark <= base_ || bookmark > counter_) return nullptr;
  const size_t at = static_cast<size_t>(bookmark - base_) - 1;
  if (at >= bookmarks_.size()) return nullptr;
  const Mark& r = bookmarks_[at];
  // This works like Resolve, but stays noexcept and needs no const_cast.
  return doc_ && r.Present() && !r.Dead() ? &r : nullptr;
}

void clsXMLParser::PrefetchBookmark(int32_t bookmark) const noexcept {
  const Mark* r = LiveMark(bookmark);
  // The node's record and the four lines after it: mostly its attributes.
  if (const char* node = r ? static_cast<const char*>(r->Address()) : nullptr)
    for (int line = 0; line < 5; ++line) __builtin_prefetch(node + 64 * line);
}

void clsXMLParser::PrefetchBookmarkAttributes(int32_t bookmark) const noexcept {
  const Mark* r = kzxml::detail::nodeRecordsReadable ? LiveMark(bookmark) : nullptr;
  if (!r) return;
  const kzxml::Node node(r->Node());
  // Three lines from the first attribute's record, wherever it was made.
  if (const char* first = static_cast<const char*>(node.firstAttribute().Address()))
    for (int line = 0; line < 3; ++line) __builtin_prefetch(first + 64 * line);
}

bool clsXMLParser::SelectBookmark(int32_t bookmark) {
  pugi::xml_node n = Resolve(bookmark);
  if (!n) return false;
  current_ = n;
  return true;
}

bool clsXMLParser::MoveNode(int32_t node, int32_t target, bool asChild) {
  lastError_.clear();
  pugi::xml_node n = Resolve(node);
  pugi::xml_node t = Resolve(target);
  if (!n || !t) {
    lastError_ = "Invalid bookmark.";
    return false;
  }
  // Both nodes need a parent, so the document node can be neither moved nor used as a target.
  if (!n.parent() || !t.parent()) {
    lastError_ = "Node doesn't have parent.";
    return false;
  }
  const pugi::xml_node from = n.parent();
  // A node written somewhere else is written from its records.
  doc_->kept.BringAll(n);
  pugi::xml_node moved =
      asChild ? t.append_move(n) : (n == t ? n : t.parent().insert_move_before(n, t));
  // Both the old parent and the new one are marked, except when nothing moved.
  if (moved && moved != t && KeepsLayout()) {
    marks_.Shape(from);
    marks_.Shape(moved.parent());
  }
  // The library refuses to move a node into its own subtree; that is raised as an AppError rather
  // than returned as false.
  if (!moved)
    throw kz::AppError(kz::kErrInvalidArgument, "clsXMLParser",
                       "The node cannot be moved there (into itself or its own subtree).");
  return true;
}
