// The cursor's rewriting of an element's attributes: one at a time, as a sequence
// (BeginNodeAttrs ... EndNodeAttrs, SetNodeAttrs), through the writer a save hands them
// to (WriteNodeAttrs), appended, cleared or taken away, each change marked for the
// writer that keeps the text's layout.
#include "core/XMLParser.h"

#include <charconv>
#include <cstring>

bool clsXMLParser::ClearNodeAttrs() {
  if (!HasCurrentNode() || current_.type() != pugi::node_element) return false;
  EndAttrSequence();
  BringCurrent();
  for (pugi::xml_attribute a = current_.first_attribute(); a;) {
    pugi::xml_attribute next = a.next_attribute();
    const char* n = a.name();
    if (!kzxml::IsNamespaceDecl(n)) {
      if (KeepsLayout()) marks_.Drop(current_);
      current_.remove_attribute(a);
    }
    a = next;
  }
  return true;
}

namespace {
using kzxml::IsNamespaceDecl;
using kzxml::SameText;
// Whether two handles name the same node, compared in place (a node handle is its
// node's address).
inline bool SameNode(const pugi::xml_node& a, const pugi::xml_node& b) {
  static_assert(sizeof(pugi::xml_node) == sizeof(void*));
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

bool clsXMLParser::BeginNodeAttrs() {
  if (!HasCurrentNode() || current_.type() != pugi::node_element) return false;
  BringCurrent();
  putNode_ = current_;
  putTagged_ = false;
  PutAt(kzxml::Attr::First(current_));
  return true;
}

void clsXMLParser::EndAttrSequence() {
  putAt_ = kzxml::Attr();
  putName_ = nullptr;
  putNode_ = pugi::xml_node();
  putTagged_ = false;
}

void clsXMLParser::PutAt(kzxml::Attr a) {
  // A null attribute's name is empty: the end of the element's attributes.
  const char* n = a.name();
  while (*n && IsNamespaceDecl(n)) {
    a = a.next();
    n = a.name();
  }
  putAt_ = a;
  putName_ = *n ? n : nullptr;
}

void clsXMLParser::PutNodeAttr(const char* name, const char* value) {
  if (!name || !*name) return;
  if (!value) value = "";
  // The attribute in the same place under the same name, on the element the sequence
  // began on: its value is compared and the sequence goes on to the next.
  if (putName_ && SameNode(current_, putNode_) && SameText(putName_, name)) {
    if (!SameText(putAt_.value(), value)) {
      if (!putTagged_) {
        if (KeepsLayout()) marks_.Tag(current_);
        putTagged_ = true;
      }
      if (KeepsLayout()) marks_.SetValue(current_, putAt_.Handle());
      putAt_.Handle().set_value(value);
    }
    PutAt(putAt_.next());
    return;
  }
  if (!HasCurrentNode() || current_.type() != pugi::node_element) return;
  if (!SameNode(current_, putNode_)) {
    // Not the element the sequence began on (or none began): its attributes are not the
    // sequence's to change. The attribute is set on the current element as it stands.
    putAt_ = kzxml::Attr();
    putName_ = nullptr;
    BringCurrent();
    pugi::xml_attribute a = current_.attribute(name);
    if (a && SameText(a.value(), value)) return;
    if (KeepsLayout()) {
      marks_.Tag(current_);
      if (a)
        marks_.SetValue(current_, a);
      else
        marks_.Append(current_);
    }
    (a ? a : current_.append_attribute(name)).set_value(value);
    return;
  }
  EndNodeAttrs();  // the rest no longer matches: it goes, the new ones are appended
  if (KeepsLayout()) marks_.Append(current_);
  current_.append_attribute(name).set_value(value);
}

void clsXMLParser::EndNodeAttrs() {
  for (pugi::xml_attribute a = putAt_.Handle(); a;) {
    pugi::xml_attribute next = a.next_attribute();
    if (!IsNamespaceDecl(a.name())) {
      if (KeepsLayout()) marks_.Drop(current_);
      current_.remove_attribute(a);
    }
    a = next;
  }
  putAt_ = kzxml::Attr();
  putName_ = nullptr;
}

bool clsXMLParser::SetNodeAttrs(const AttrText* attrs, size_t count) {
  AttrWriter w = WriteNodeAttrs();
  if (!w) return false;
  for (size_t i = 0; i < count; ++i) w.Text(attrs[i].name, attrs[i].value, attrs[i].value ? attrs[i].size : 0);
  w.Finish();
  return true;
}

clsXMLParser::AttrWriter clsXMLParser::WriteNodeAttrs() {
  if (!HasCurrentNode() || kzxml::Node(current_).type() != pugi::node_element) return AttrWriter(nullptr);
  EndAttrSequence();
  BringCurrent();
  AttrWriter w(this);
  w.element_ = current_;
  w.keeps_ = KeepsLayout();
  // The attributes in the same places under the same names are compared from the first
  // on; the namespace declarations, which place the element, are passed over.
  w.at_ = kzxml::Attr::First(current_);
  while (IsNamespaceDecl(w.at_.name())) w.at_ = w.at_.next();
  return w;
}

size_t clsXMLParser::AttrWriter::Decimal(char* buf, int32_t n) noexcept {
  char* end = std::to_chars(buf, buf + 11, n).ptr;
  *end = '\0';
  return static_cast<size_t>(end - buf);
}

void clsXMLParser::AttrWriter::Tag() {
  if (!tagged_ && keeps_) x_->marks_.Tag(element_);
  tagged_ = true;
}

void clsXMLParser::AttrWriter::SetHere(const char* value, size_t size) {
  Tag();
  if (keeps_) x_->marks_.SetValue(element_, at_.Handle());
  at_.Handle().set_value(value, size);
}

void clsXMLParser::AttrWriter::SetNumberHere(int32_t n) {
  char buf[12];
  SetHere(buf, Decimal(buf, n));
}

void clsXMLParser::AttrWriter::DropRest() {
  // From the first that differs on: the rest go, the new ones are appended.
  for (pugi::xml_attribute a = at_.Handle(); a;) {
    pugi::xml_attribute next = a.next_attribute();
    if (!IsNamespaceDecl(a.name())) {
      Tag();
      if (keeps_) x_->marks_.Drop(element_);
      element_.remove_attribute(a);
    }
    a = next;
  }
  at_ = kzxml::Attr();
  appending_ = true;
}

void clsXMLParser::AttrWriter::Append(const char* name, const char* value, size_t size) {
  if (!appending_) DropRest();
  Tag();
  if (keeps_) x_->marks_.Append(element_);
  element_.append_attribute(name).set_value(value, size);
}

void clsXMLParser::AttrWriter::Finish() {
  if (!appending_) DropRest();
}

bool clsXMLParser::AttrWriter::SeekNamed(const char* name) noexcept {
  // A namespace declaration is never sought: no attribute of the name found is one.
  if (appending_ || !name || !*name || IsNamespaceDecl(name)) return false;
  const kzxml::Attr a = kzxml::Attr::FirstNamed(element_, name);
  if (!a) return false;
  at_ = a;
  return true;
}

bool clsXMLParser::AttrWriter::SetNamed(const char* name, const char* value, size_t size) {
  if (!SeekNamed(name)) return false;
  if (!value) value = "", size = 0;
  if (!SameText(at_.value(), value)) SetHere(value, size);
  return true;
}

bool clsXMLParser::AttrWriter::SetNamedNumber(const char* name, int32_t n) {
  if (!SeekNamed(name)) return false;
  if (!IsDecimalOf(at_.value(), n)) SetNumberHere(n);
  return true;
}

bool clsXMLParser::AppendNodeAttr(const char* name, const char* value) {
  if (!HasCurrentNode() || current_.type() != pugi::node_element || !name || !*name) return false;
  BringCurrent();
  pugi::xml_attribute a = current_.append_attribute(name);
  if (KeepsLayout()) marks_.Append(current_);
  return a && a.set_value(value ? value : "");
}

bool clsXMLParser::DeleteNodeAttr(const kz::Variant& key) {
  pugi::xml_attribute a = Attribute(key);
  if (!a) return false;
  EndAttrSequence();
  if (KeepsLayout()) marks_.Drop(current_);
  return current_.remove_attribute(a);
}
