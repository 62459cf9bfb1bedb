// The address step of the node tables: the smallest distance between two nodes.
#include "core/XMLNodeTable.h"

#include <algorithm>
#include <cstdint>

#include <pugixml.hpp>

namespace kzxml {

namespace {
// The smallest distance between records met one after another, as a shift: the
// largest s (at most 6) with 2^s no more than that distance.
class Spacing {
 public:
  void Add(const void* record) noexcept {
    const uintptr_t at = reinterpret_cast<uintptr_t>(record);
    if (last_) least_ = std::min(least_, at > last_ ? at - last_ : last_ - at);
    last_ = at;
  }
  unsigned Shift() const noexcept {
    unsigned s = 0;
    while (s < 6 && (uintptr_t{2} << s) <= least_) ++s;
    return s;
  }

 private:
  uintptr_t least_ = ~uintptr_t{0};
  uintptr_t last_ = 0;
};
}  // namespace

unsigned NodeAddressShift() noexcept {
  static const unsigned shift = [] {
    // Nodes read one after another lie one node apart: that distance is a node's size.
    // (Nodes made one at a time may lie further apart: a library that keeps names in the
    // pages of its nodes puts each new name between them.)
    static const char kText[] = "<a><b/><b/><b/><b/><b/><b/><b/><b/></a>";
    pugi::xml_document doc;
    if (!doc.load_buffer(kText, sizeof kText - 1)) return 2u;
    Spacing spacing;
    for (pugi::xml_node b = doc.first_child().first_child(); b; b = b.next_sibling()) spacing.Add(b.internal_object());
    // Nodes made without a name, for a library that lays out what it reads otherwise.
    Spacing made;
    pugi::xml_node root = doc.first_child();
    for (int i = 0; i < 8; ++i) made.Add(root.append_child(pugi::node_element).internal_object());
    return std::min(spacing.Shift(), made.Shift());
  }();
  return shift;
}

unsigned AttributeAddressShift() noexcept {
  static const unsigned shift = [] {
    // Attributes read one after another lie one record apart (their names and values
    // stay in the text read).
    static const char kText[] = "<a b='' c='' d='' e='' f='' g='' h='' i=''/>";
    pugi::xml_document doc;
    if (!doc.load_buffer(kText, sizeof kText - 1)) return 3u;
    Spacing spacing;
    for (pugi::xml_attribute a = doc.first_child().first_attribute(); a; a = a.next_attribute()) spacing.Add(a.internal_object());
    return spacing.Shift();
  }();
  return shift;
}

}  // namespace kzxml
