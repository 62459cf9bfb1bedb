// Writing a document read from a text back in that text's own layout.
//
// A document keeps the text it was read from and marks, node by node, what the cursor
// changed. Writing it again copies every unchanged part of the text as it stands (line
// ends, indentation, quotes, the blank before "/>", comments, the declaration) and forms
// anew only what changed: an element whose attributes changed keeps its own quotes and
// the spacing of the attributes it kept; an element added takes the indentation of its
// siblings and the quotes and empty-element end of its neighbours; an element deleted
// takes its own line with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/XMLNodeTable.h"

namespace kzxml {

struct KeptDocument;
class KeptText;

// The address of the node a handle names, read from the handle itself (a handle holds
// only that address), without a call into the library.
inline const void* NodeAddress(const pugi::xml_node& n) noexcept {
  static_assert(sizeof(pugi::xml_node) == sizeof(void*));
  const void* p;
  std::memcpy(&p, &n, sizeof p);
  return p;
}

// The same for an attribute's handle.
inline const void* AttributeAddress(const pugi::xml_attribute& a) noexcept {
  static_assert(sizeof(pugi::xml_attribute) == sizeof(void*));
  const void* p;
  std::memcpy(&p, &a, sizeof p);
  return p;
}

// What the cursor changed in a document read from a text, node by node (a node table:
// a walk in document order finds the marks side by side).
class EditMarks {
 public:
  enum : uint8_t {
    kTouched = 1,   // changed, or an ancestor of a node that changed
    kRetagged = 2,  // an element whose attributes changed; a text node whose value changed
    kReshaped = 4,  // an element (or the document) whose children changed: added,
                    // removed, moved, or text set
    kDropped = 8,   // an element that lost attributes (the others may no longer stand
                    // where they were read, one after another)
    kAppended = 16,  // an element that gained attributes after those it was read with
  };

  void Tag(pugi::xml_node n) { Mark(n, kRetagged); }
  void Shape(pugi::xml_node n) { Mark(n, kReshaped); }
  // An element about to lose an attribute.
  void Drop(pugi::xml_node n) { Mark(n, kRetagged | kDropped); }
  // An element about to gain one (after all it has).
  void Append(pugi::xml_node n) { Mark(n, kRetagged | kAppended); }
  // An attribute of a retagged element `n` whose value was set (in place or not): every
  // other attribute read from the text still holds its value as read, so the writer
  // copies it without comparing. (A mark left on an attribute no longer set, or on one
  // made later at its address, only costs that comparison.) The attributes of an element
  // so marked are also listed under the element, the first time each is set: an element
  // that neither lost nor gained any (its attributes are all those it was read with, each
  // at its own address since the load) is written from that list alone.
  void SetValue(pugi::xml_node n, pugi::xml_attribute a) {
    const void* attr = AttributeAddress(a);
    if (values_.Exchange(attr, 1)) return;
    const void* element = NodeAddress(n);
    setLinks_.push_back(SetLink{attr, setHead_.Get(element)});
    setHead_.Set(element, static_cast<uint32_t>(setLinks_.size()));
  }
  bool ValueSet(const void* attribute) const noexcept { return values_.Get(attribute) != 0; }
  // The attributes of an element whose values were set (see SetValue), each once, until
  // `visit` gives false (then false).
  template <class Visit>
  bool ForEachSet(const void* element, Visit visit) const {
    for (uint32_t at = setHead_.Get(element); at; at = setLinks_[at - 1].next)
      if (!visit(setLinks_[at - 1].attribute)) return false;
    return true;
  }
  // A subtree about to be freed: a node made later at one of its addresses starts unmarked.
  void Forget(pugi::xml_node gone);
  void Clear() {
    table_.Clear();
    values_.Clear();
    setHead_.Clear();
    setLinks_.clear();
  }
  bool Empty() const noexcept { return table_.Empty(); }
  uint8_t Of(const void* node) const noexcept { return table_.Get(node); }
  uint8_t Of(pugi::xml_node n) const noexcept { return Of(NodeAddress(n)); }

 private:
  void Mark(pugi::xml_node n, uint8_t bits) {
    // (Read from the handle: a save marks every element it writes, each time.)
    const void* node = NodeAddress(n);
    if (!node) return;
    // The ancestors of a touched node are touched already.
    if (Or(node, static_cast<uint8_t>(bits | kTouched)) & kTouched) return;
    for (n = n.parent(); n; n = n.parent())
      if (Or(n.internal_object(), kTouched) & kTouched) break;
  }
  // Sets bits of a node; the bits it had.
  uint8_t Or(const void* node, uint8_t bits) {
    const uint8_t had = table_.Get(node);
    if ((had | bits) != had) table_.Set(node, static_cast<uint8_t>(had | bits));
    return had;
  }

  NodeTable<uint8_t> table_;
  NodeTable<uint8_t> values_{AttributeAddressShift()};
  // The attributes set, listed by element: the element's first link (numbered from 1; 0
  // for none), each link the next.
  struct SetLink {
    const void* attribute;
    uint32_t next;
  };
  NodeTable<uint32_t> setHead_;
  std::vector<SetLink> setLinks_;
};

// Appends the document to `out` as the text it was read from with the marked changes. False (with
// `out` as it was) when the changes reach the document level itself, or a node cannot
// be placed in the text: the caller then writes the document in its own layout.
bool WriteKeepingLayout(const KeptDocument& doc, const EditMarks& marks, std::string& out);

}  // namespace kzxml
