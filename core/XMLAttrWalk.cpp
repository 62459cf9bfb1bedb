// The check of the attribute records that kzxml::Attr reads in place.
#include "core/XMLAttrWalk.h"

#include <string>

namespace kzxml {

namespace {

using detail::AttrRecord;

// The record a handle of the library stands for (a handle holds only its address).
template <class Record, class Handle>
const Record* RecordOf(Handle h) {
  static_assert(sizeof(Handle) == sizeof(const Record*));
  const Record* r;
  std::memcpy(&r, &h, sizeof r);
  return r;
}

// Every attribute of the element, read both ways: the same name, value and next
// attribute, down to the same addresses.
bool SameBothWays(pugi::xml_node e) {
  int count = 0;
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute(), ++count) {
    const AttrRecord* r = RecordOf<AttrRecord>(a);
    if (r->name != a.name() || r->value != a.value()) return false;
    if (static_cast<const void*>(r->next) != static_cast<const void*>(a.next_attribute().internal_object()))
      return false;
  }
  return count > 0;
}

bool Probe() noexcept {
  static_assert(sizeof(pugi::xml_attribute) == sizeof(void*));
  try {
    // Attributes read from a text (names and values in the document's copy of it), one
    // set longer than it was read (its value on the heap), one taken away, one added.
    static const char kText[] = "<r a='1' bb='two' c='' d='&amp;'/>";
    pugi::xml_document doc;
    if (!doc.load_buffer(kText, sizeof kText - 1)) return false;
    pugi::xml_node r = doc.child("r");
    if (!SameBothWays(r)) return false;
    if (!r.attribute("a").set_value(std::string(100, 'v').c_str())) return false;
    if (!r.remove_attribute("c")) return false;
    if (!r.append_attribute("added").set_value("x")) return false;
    if (!SameBothWays(r)) return false;
    // What a walk in place reads.
    const char* expected[][2] = {{"a", nullptr}, {"bb", "two"}, {"d", "&"}, {"added", "x"}};
    Attr w = Attr::First(r);
    for (const auto& [name, value] : expected) {
      if (!w || std::strcmp(RecordOf<AttrRecord>(w.Handle())->name, name) != 0) return false;
      if (value && std::strcmp(RecordOf<AttrRecord>(w.Handle())->value, value) != 0) return false;
      w = Attr(w.Handle().next_attribute());
    }
    return !w;
  } catch (...) {
    return false;
  }
}

using detail::NodeRecord;

// Every node of the subtree, read both ways: the same type, name, parent, first child,
// next sibling and first attribute, down to the same addresses.
bool NodesSameBothWays(pugi::xml_node top) {
  const NodeRecord* r = RecordOf<NodeRecord>(top);
  if (static_cast<pugi::xml_node_type>(r->header & 15) != top.type()) return false;
  if (r->name != top.name() && !(r->name == nullptr && *top.name() == '\0')) return false;
  if (static_cast<const void*>(r->parent) != static_cast<const void*>(top.parent().internal_object())) return false;
  if (static_cast<const void*>(r->firstChild) != static_cast<const void*>(top.first_child().internal_object()))
    return false;
  if (static_cast<const void*>(r->nextSibling) != static_cast<const void*>(top.next_sibling().internal_object()))
    return false;
  if (static_cast<const void*>(r->firstAttribute) !=
      static_cast<const void*>(top.first_attribute().internal_object()))
    return false;
  for (pugi::xml_node c = top.first_child(); c; c = c.next_sibling())
    if (!NodesSameBothWays(c)) return false;
  return true;
}

bool ProbeNodes() noexcept {
  static_assert(sizeof(pugi::xml_node) == sizeof(void*));
  try {
    // Every kind of node a map holds, read from a text, then one added, one moved and one
    // taken away.
    static const char kText[] = "<?pi x?><!--c--><r a='1'><e b='2'>text</e><!--d--><f/><![CDATA[z]]></r>";
    pugi::xml_document doc;
    if (!doc.load_buffer(kText, sizeof kText - 1,
                         pugi::parse_default | pugi::parse_comments | pugi::parse_pi))
      return false;
    if (!NodesSameBothWays(doc)) return false;
    pugi::xml_node r = doc.child("r");
    if (!r.append_child("g").append_attribute("h").set_value("3")) return false;
    if (!r.prepend_move(r.child("f"))) return false;
    if (!r.remove_child("e")) return false;
    if (!NodesSameBothWays(doc)) return false;
    // What a walk in place reads.
    const pugi::xml_node_type expected[] = {pugi::node_element, pugi::node_comment, pugi::node_cdata,
                                            pugi::node_element};
    size_t k = 0;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling(), ++k)
      if (k >= 4 || static_cast<pugi::xml_node_type>(RecordOf<NodeRecord>(c)->header & 15) != expected[k]) return false;
    return k == 4;
  } catch (...) {
    return false;
  }
}

}  // namespace

namespace detail {
const bool attrRecordsReadable = Probe();
const bool nodeRecordsReadable = ProbeNodes();
}  // namespace detail

bool AttrRecordsReadable() noexcept { return detail::attrRecordsReadable; }
bool NodeRecordsReadable() noexcept { return detail::nodeRecordsReadable; }

}  // namespace kzxml
