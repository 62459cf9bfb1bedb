#pragma once
// clsGalaxyObject: one object of a universe map (one `o` element): a sector, or an
// object inside one. Every attribute of the element is a property (clsProperty), kept in
// the order read, new names appended; attribute names are case-sensitive.
//
// Objects are shared by reference. The document that made an object owns it; `parser`
// and Parent are back references (none for a sector and for a free-standing object).
// An object remembers the cursor bookmark of its own element (XMLBookmark, 0 while it
// has none), so that it is written back in place.
//
// Iterating an object (range for) yields its properties, not its children.
//
// An object read from a document keeps no properties of its own while nobody asks for
// them as properties: it reads its element's attributes, the document being held for as
// long as the object is (the numbers and texts it gives are those a property would hold).
// Asked for a property (by position, by name, to iterate, to change one or to copy), it
// takes its properties from the element once and keeps them from then on; so it does
// before its element leaves the document.
#include <cstdint>
#include <ext/atomicity.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Collection.h"
#include <pugixml.hpp>

#include "core/Variant.h"
#include "core/XMLKeptText.h"
#include "galaxy/model/GalaxyChangeMarks.h"
#include "galaxy/model/GalaxyChildList.h"
#include "galaxy/model/Property.h"

class clsGalaxyParser;
class clsXMLParser;
namespace mdlGalaxy {
struct SectorSurvey;
}
class clsGalaxyObject;
using GalaxyObjectPtr = std::shared_ptr<clsGalaxyObject>;

// The properties an object holds of its own, in order: one word in the object, the
// count, room and items in one block behind it, so that reaching an item costs what a
// vector's does. While an object still reads its element (and so holds no property of
// its own), the same word holds that element instead: the list is then empty.
class GalaxyPropertyList {
 public:
  using const_iterator = const PropertyPtr*;

  GalaxyPropertyList() = default;
  GalaxyPropertyList(const GalaxyPropertyList&) = delete;
  GalaxyPropertyList& operator=(const GalaxyPropertyList&) = delete;
  ~GalaxyPropertyList() { clear(); }

  size_t size() const noexcept { return block() ? block()->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  const_iterator begin() const noexcept { return block() ? block()->items() : nullptr; }
  const_iterator end() const noexcept { return block() ? block()->items() + block()->size : nullptr; }
  const PropertyPtr& operator[](size_t i) const noexcept { return block()->items()[i]; }
  // Room for n items in a list that is empty.
  void reserve(size_t n);
  void push_back(PropertyPtr p);
  void erase(const_iterator at) noexcept;
  // Empty, holding neither items nor an element.
  void clear() noexcept;
  void swap(GalaxyPropertyList& other) noexcept { std::swap(word_, other.word_); }

  // The element held in place of the items (null when none), and holding one (the list
  // emptied first; a null element holds none).
  pugi::xml_node Element() const noexcept {
    return (word_ & 1) ? pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(word_ - 1)) : pugi::xml_node();
  }
  bool HoldsElement() const noexcept { return (word_ & 1) != 0; }
  void HoldElement(pugi::xml_node element) noexcept {
    clear();
    if (element) word_ = reinterpret_cast<uintptr_t>(element.internal_object()) | 1;
  }

 private:
  struct Block {
    uint32_t size;
    uint32_t room;
    PropertyPtr* items() noexcept { return reinterpret_cast<PropertyPtr*>(this + 1); }
  };
  static_assert(sizeof(Block) % alignof(PropertyPtr) == 0);
  static Block* Allocate(uint32_t room);
  Block* block() const noexcept { return (word_ & 1) ? nullptr : reinterpret_cast<Block*>(word_); }
  void SetBlock(Block* b) noexcept { word_ = reinterpret_cast<uintptr_t>(b); }
  // A block, an element (the low bit set: a node's address is even), or 0.
  uintptr_t word_ = 0;
};

// The document that made an object (the parser) and, while the object reads its
// element's attributes, the XML document of that element, held in one word: shared by
// the objects made or read at one time (one count for all of them). A link without a
// parser locks to null.
class GalaxyParserLink {
 public:
  GalaxyParserLink() noexcept = default;
  GalaxyParserLink(std::weak_ptr<clsGalaxyParser> parser, std::shared_ptr<const kzxml::KeptDocument> doc);
  GalaxyParserLink(const GalaxyParserLink& o) noexcept : hold_(o.hold_) {
    if (hold_) __gnu_cxx::__atomic_add_dispatch(&hold_->refs, 1);
  }
  GalaxyParserLink& operator=(const GalaxyParserLink& o) noexcept {
    GalaxyParserLink copy(o);
    std::swap(hold_, copy.hold_);
    return *this;
  }
  ~GalaxyParserLink() { reset(); }
  void reset() noexcept;
  // The parser; null when there is none or it is gone.
  std::shared_ptr<clsGalaxyParser> lock() const noexcept { return hold_ ? hold_->parser.lock() : nullptr; }
  // Whether two links are one hold (the same parser, the same document).
  bool SameHold(const GalaxyParserLink& o) const noexcept { return hold_ == o.hold_; }
  // Whether both name the same parser (or neither names one).
  bool SameParser(const GalaxyParserLink& o) const noexcept;
  // A link to the same parser that holds `doc` as well.
  GalaxyParserLink WithDocument(std::shared_ptr<const kzxml::KeptDocument> doc) const;
  explicit operator bool() const noexcept { return hold_ != nullptr; }
  // The text the document held was read from (null when the link holds none).
  const kzxml::KeptText* Kept() const noexcept { return hold_ && hold_->doc ? &hold_->doc->kept : nullptr; }

 private:
  // Counted as a shared pointer's count is (atomic only once the program has threads).
  struct Hold {
    _Atomic_word refs;
    std::weak_ptr<clsGalaxyParser> parser;
    std::shared_ptr<const kzxml::KeptDocument> doc;
  };
  Hold* hold_ = nullptr;
};

class clsGalaxyObject : public kz::Object, public std::enable_shared_from_this<clsGalaxyObject> {
 public:
  // Objects nested deeper than this (a sector is level 1) are refused at load.
  static constexpr int32_t kMaxDepth = 64;

  // The document that made the object (none for a free-standing object); while the
  // object reads its element, the same word holds that element's XML document.
  mutable GalaxyParserLink parser;
  // Unique within the document; the first object gets 1.
  int32_t id = 0;
  // For a sector its 0-based position in the document's sector list at load.
  int32_t index = 0;
  // The cursor's bookmark of the object's element; 0 while it has none.
  int32_t XMLBookmark = 0;
  // The complete child list has been read (or the object was made in memory).
  bool Loaded = false;
  // The properties changed since they were read or last saved (usable as a bool, and
  // set as one from outside), and which of them a save has to write.
  GalaxyChangeMarks Dirty;

 private:
  // The last error: most objects never have one, so it takes no room until one comes
  // (the texts of those that have one are kept beside, under the object's address, and
  // the object holds the one byte that tells, next to the flags above).
  class ErrorText {
   public:
    ErrorText() = default;
    ErrorText(const ErrorText&) = delete;
    ErrorText& operator=(const ErrorText&) = delete;
    ~ErrorText();
    ErrorText& operator=(std::string text);
    const std::string& Text() const noexcept;

   private:
    bool has_ = false;
  };
  ErrorText lastError_;

 public:
  // The child objects under their keys, in document order when read.
  GalaxyChildList Childs;

  // The containing object, null at the top (or when it is gone).
  std::shared_ptr<clsGalaxyObject> Parent() const noexcept;
  void SetParent(const std::shared_ptr<clsGalaxyObject>& parent) noexcept;

  // The property at a 1-based position, or by name; null when there is none.
  PropertyPtr Property(int32_t position) const;
  PropertyPtr Property(std::string_view name) const;
  PropertyPtr Property(const kz::Variant& indexOrName) const;
  int32_t PropertyCount() const noexcept;
  // Whether the object has a property of that name (Property(name) without taking one).
  bool HasProperty(std::string_view name) const noexcept;
  // The value of a property; Empty when there is none.
  kz::Variant NamedProperty(std::string_view name) const;

  // `t` as a 32-bit integer (0 when missing or not a number); set through AddProperty.
  int32_t otype() const noexcept;
  void SetOtype(int32_t t);
  // `s` exactly as stored (Empty, a number or a text).
  kz::Variant subtype() const;
  void SetSubtype(const kz::Variant& s);
  // `x`, `y`, `z` as `t`.
  int32_t x() const noexcept;
  void SetX(int32_t v);
  int32_t y() const noexcept;
  void SetY(int32_t v);
  int32_t z() const noexcept;
  void SetZ(int32_t v);

  // "<id>k".
  std::string key() const;
  const std::string& GetLastError() const noexcept { return lastError_.Text(); }
  void SetLastError(std::string text) { lastError_ = std::move(text); }

  // Reads the object from the cursor's current element; with gatesOnly only the gate
  // children (each with its whole subtree) are read, the levels below the others are
  // counted (refused past kMaxDepth) and Loaded is left alone. False with the reason in
  // GetLastError; the cursor then stays where reading stopped.
  bool FromXML(clsGalaxyParser& parser, clsXMLParser& xml, bool gatesOnly);
  // The reason given for a map nested deeper than kMaxDepth.
  static std::string DeeperText();
  // The name of otype in the type names ("N/A" outside, "Unknown value" for a gap).
  std::string ObjectTypeName() const;

  // The properties in order.
  GalaxyPropertyList::const_iterator begin() const {
    TakeProperties();
    return properties_.begin();
  }
  GalaxyPropertyList::const_iterator end() const {
    TakeProperties();
    return properties_.end();
  }

  // Removes a property (nothing when absent) and sets Dirty.
  void RemoveProperty(std::string_view name);
  // Replaces the value of the property of that name (its place stays) or appends a new
  // one; sets Dirty.
  void AddProperty(const std::string& name, const kz::Variant& value);

  // Writes the object and its children into the document: in place when it has an
  // element, else as a new last child of its parent's element (or of the root). The
  // attributes are rewritten only when Dirty. False when a bookmark cannot be selected
  // or a child failed (every child is still written).
  bool ToXML(clsXMLParser& xml);
  // Removes the object's element with everything inside it from the document.
  bool DeleteFromXML(clsXMLParser& xml);
  // A deep copy of the properties and of the children in memory, registered with the
  // document under a new id, with the same Parent but not in its Childs; no element yet.
  GalaxyObjectPtr Copy();

  // The level of the object: 1 without a parent, one more for each ancestor.
  int32_t Depth() const noexcept;
  // The levels of the object's subtree in memory: 1 without children.
  int32_t Height() const noexcept;

  // Every descendant element's bookmark back to 0 and Dirty, after the element of this
  // object was taken out of the document (so the subtree can be written anew).
  void ForgetElements();

 private:
  friend class clsGalaxyParser;
  // What reading one document's elements shares (GalaxyObject.cpp).
  struct Reading;
  // ToXML; with `saved`, for a save: each object whose attributes it writes is no longer
  // Dirty and is added to `saved` (so that a save that fails later can set it back).
  bool WriteXML(clsXMLParser& xml, std::vector<clsGalaxyObject*>* saved);
  // Asks the cache for what a save will read of the object: the entry of the first
  // property it writes, or (`properties`, once that entry is there) the property itself.
  void PrefetchWritten(bool properties) const noexcept;
  // FromXML with gatesOnly for a sector whose children were surveyed already (see
  // GalaxySectorSurvey.h): the gates the survey found are read, the rest is counted.
  bool FromXML(clsGalaxyParser& parser, clsXMLParser& xml, const mdlGalaxy::SectorSurvey& survey);
  // Both FromXML (with a survey or without).
  bool Read(clsGalaxyParser& parser, clsXMLParser& xml, bool gatesOnly, const mdlGalaxy::SectorSurvey* survey);
  // Reads the object from an element of the document, walking its subtree directly (with
  // gatesOnly, only the gates its survey found: the one given, or its own).
  bool ReadElement(Reading& reading, pugi::xml_node element, bool gatesOnly, int32_t depth,
                   const mdlGalaxy::SectorSurvey* survey = nullptr);
  // A child element read into a new object, appended to `read`; false with the child's
  // error as this object's.
  bool ReadChild(Reading& reading, const GalaxyObjectPtr& self, pugi::xml_node element, int32_t depth,
                 std::vector<GalaxyObjectPtr>& read);
  // The gates a survey found below this sector's element (at `depth`), read into `read`;
  // false at the first that fails, or at the child too deep the survey stopped at.
  bool ReadGates(Reading& reading, const GalaxyObjectPtr& self, const mdlGalaxy::SectorSurvey& survey,
                 int32_t depth, std::vector<GalaxyObjectPtr>& read);
  // The children just read, appended to Childs (and taken out of `read`).
  void PlaceChildren(std::vector<GalaxyObjectPtr>& read);
  int32_t NumberOf(std::string_view name) const noexcept;
  GalaxyPropertyList::const_iterator FindName(std::string_view name) const noexcept;
  // The attribute of the element read of that name (data() null when none or not reading
  // one), in the document's records or in the text it was read from.
  std::string_view ReadValue(std::string_view name) const noexcept;
  // The properties taken from the element read, when the object still reads it.
  void TakeProperties() const {
    if (properties_.HoldsElement()) TakeFromElement();
  }
  void TakeFromElement() const;
  // `parser` holds the document being read as well (the element is read there).
  void HoldDocument(const Reading& reading) const;
  // TakeProperties for the object and every descendant in memory.
  void TakeSubtreeProperties();

  std::weak_ptr<clsGalaxyObject> parent_;
  // The properties, or the element whose attributes are the properties (until they are
  // taken; `parser` then holds that element's document as well, so that the element
  // stays readable whatever becomes of the cursor).
  mutable GalaxyPropertyList properties_;
};
