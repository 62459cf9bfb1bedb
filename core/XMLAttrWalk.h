// kzxml::Attr: an attribute of a pugixml document, walked without a call into the
// library for each name, value and step; kzxml::Node the same for the nodes (a map's
// load walks every element and every attribute once).
//
// The library keeps an attribute as a record of five words (a header, the name, the
// value, the attribute before it and the one after it), and a handle holds only the
// record's address. A save walks every attribute of every element it writes, twice
// (setting the values, then forming the text), and one library call for each name,
// value and step costs more than the reading they do: these walks read the records in
// place. Whether the library in use lays its records out so is checked once, on a small
// document, against the library's own answers (AttrRecordsReadable); where it does not,
// the same walks go through the library's calls. Anything that changes an attribute
// still goes through the library (`Handle()`).
#pragma once

#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

namespace kzxml {

// Whether an attribute's name declares a namespace ("xmlns" or "xmlns:p"): such an
// attribute places its element and is never rewritten. Compared a byte at a time: most
// names are one letter, and "x" is among the commonest.
inline bool IsNamespaceDecl(const char* n) noexcept {
  return n[0] == 'x' && n[1] == 'm' && n[2] == 'l' && n[3] == 'n' && n[4] == 's' && (n[5] == '\0' || n[5] == ':');
}
// Two names or values alike. They are short: a plain loop beats a library call.
inline bool SameText(const char* a, const char* b) noexcept {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Whether attribute records are read in place (see above).
bool AttrRecordsReadable() noexcept;
// Whether node records are read in place: a node's record is eight words (a header whose
// low four bits are its type, the name, the value, the parent, the first child, the
// previous sibling, the next sibling and the first attribute), checked as attributes are.
bool NodeRecordsReadable() noexcept;

namespace detail {
struct AttrRecord {
  uintptr_t header;
  char* name;
  char* value;
  AttrRecord* prevInRing;
  AttrRecord* next;
};
// Checked before main() runs; a walk that comes before the check reads through the
// library's calls (the value starts false).
extern const bool attrRecordsReadable;
struct NodeRecord {
  uintptr_t header;
  char* name;
  char* value;
  NodeRecord* parent;
  NodeRecord* firstChild;
  NodeRecord* prevSiblingInRing;
  NodeRecord* nextSibling;
  AttrRecord* firstAttribute;
};
extern const bool nodeRecordsReadable;
}  // namespace detail

class Attr {
 public:
  Attr() = default;
  explicit Attr(pugi::xml_attribute a) noexcept { std::memcpy(&r_, &a, sizeof r_); }
  // The first attribute of a node (null for none, or for a node that is no element).
  static Attr First(pugi::xml_node n) noexcept;
  // The first attribute of a node whose name is `name` (not empty); null for none.
  static Attr FirstNamed(pugi::xml_node n, const char* name) noexcept;

  explicit operator bool() const noexcept { return r_ != nullptr; }
  // "" for a null attribute, as the library gives.
  const char* name() const noexcept {
    if (!detail::attrRecordsReadable) return Handle().name();
    return r_ && r_->name ? r_->name : "";
  }
  const char* value() const noexcept {
    if (!detail::attrRecordsReadable) return Handle().value();
    return r_ && r_->value ? r_->value : "";
  }
  Attr next() const noexcept {
    if (!detail::attrRecordsReadable) return Attr(Handle().next_attribute());
    Attr a;
    a.r_ = r_ ? r_->next : nullptr;
    return a;
  }
  // The library's handle of the same attribute.
  pugi::xml_attribute Handle() const noexcept {
    static_assert(sizeof(pugi::xml_attribute) == sizeof(detail::AttrRecord*));
    pugi::xml_attribute a;
    std::memcpy(static_cast<void*>(&a), &r_, sizeof r_);
    return a;
  }
  const void* Address() const noexcept { return r_; }

 private:
  friend class Node;
  detail::AttrRecord* r_ = nullptr;
};

class Node {
 public:
  Node() = default;
  explicit Node(pugi::xml_node n) noexcept { std::memcpy(&r_, &n, sizeof r_); }

  explicit operator bool() const noexcept { return r_ != nullptr; }
  pugi::xml_node_type type() const noexcept {
    if (!detail::nodeRecordsReadable) return Handle().type();
    return r_ ? static_cast<pugi::xml_node_type>(r_->header & 15) : pugi::node_null;
  }
  // "" for a null node or one without a name, as the library gives.
  const char* name() const noexcept {
    if (!detail::nodeRecordsReadable) return Handle().name();
    return r_ && r_->name ? r_->name : "";
  }
  Node firstChild() const noexcept {
    if (!detail::nodeRecordsReadable) return Node(Handle().first_child());
    return Step(r_ ? r_->firstChild : nullptr);
  }
  Node nextSibling() const noexcept {
    if (!detail::nodeRecordsReadable) return Node(Handle().next_sibling());
    return Step(r_ ? r_->nextSibling : nullptr);
  }
  Node parent() const noexcept {
    if (!detail::nodeRecordsReadable) return Node(Handle().parent());
    return Step(r_ ? r_->parent : nullptr);
  }
  Attr firstAttribute() const noexcept {
    if (!detail::nodeRecordsReadable) return Attr(Handle().first_attribute());
    Attr a;
    a.r_ = r_ ? r_->firstAttribute : nullptr;
    return a;
  }
  // The library's handle of the same node.
  pugi::xml_node Handle() const noexcept {
    static_assert(sizeof(pugi::xml_node) == sizeof(detail::NodeRecord*));
    pugi::xml_node n;
    std::memcpy(static_cast<void*>(&n), &r_, sizeof r_);
    return n;
  }
  const void* Address() const noexcept { return r_; }
  bool operator==(const Node& o) const noexcept { return r_ == o.r_; }

 private:
  static Node Step(detail::NodeRecord* r) noexcept {
    Node n;
    n.r_ = r;
    return n;
  }
  detail::NodeRecord* r_ = nullptr;
};

inline Attr Attr::First(pugi::xml_node n) noexcept { return Node(n).firstAttribute(); }

inline Attr Attr::FirstNamed(pugi::xml_node n, const char* name) noexcept {
  if (!detail::attrRecordsReadable) {
    for (Attr a = First(n); a; a = a.next())
      if (SameText(a.name(), name)) return a;
    return Attr();
  }
  // Most names differ from the one sought in their first byte.
  const char first = *name;
  for (detail::AttrRecord* r = First(n).r_; r; r = r->next) {
    const char* have = r->name;
    if (have && *have == first && SameText(have, name)) {
      Attr a;
      a.r_ = r;
      return a;
    }
  }
  return Attr();
}

}  // namespace kzxml
