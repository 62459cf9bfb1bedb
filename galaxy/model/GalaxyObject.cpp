#include "galaxy/model/GalaxyObject.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/AppError.h"
#include "core/Common.h"
#include "core/XMLParser.h"
#include "galaxy/model/GalaxyParser.h"
#include "galaxy/model/GalaxySectorSurvey.h"
#include "galaxy/model/GalaxyTables.h"
#include "galaxy/model/GalaxyValues.h"

using kz::Variant;

GalaxyParserLink::GalaxyParserLink(std::weak_ptr<clsGalaxyParser> parser, std::shared_ptr<const kzxml::KeptDocument> doc)
    : hold_(new Hold{{1}, std::move(parser), std::move(doc)}) {}

void GalaxyParserLink::reset() noexcept {
  if (hold_ && __gnu_cxx::__exchange_and_add_dispatch(&hold_->refs, -1) == 1) delete hold_;
  hold_ = nullptr;
}

GalaxyParserLink GalaxyParserLink::WithDocument(std::shared_ptr<const kzxml::KeptDocument> doc) const {
  return GalaxyParserLink(hold_ ? hold_->parser : std::weak_ptr<clsGalaxyParser>(), std::move(doc));
}

bool GalaxyParserLink::SameParser(const GalaxyParserLink& o) const noexcept {
  if (hold_ == o.hold_) return true;
  static const std::weak_ptr<clsGalaxyParser> none;
  const std::weak_ptr<clsGalaxyParser>& a = hold_ ? hold_->parser : none;
  const std::weak_ptr<clsGalaxyParser>& b = o.hold_ ? o.hold_->parser : none;
  return !a.owner_before(b) && !b.owner_before(a);
}

namespace {
// The error texts of the objects that have one, under the address of their ErrorText.
struct ErrorTexts {
  std::mutex lock;
  std::unordered_map<const void*, std::string> texts;
};
ErrorTexts& Errors() {
  static ErrorTexts* errors = new ErrorTexts();  // objects may go while the program ends
  return *errors;
}
}  // namespace

clsGalaxyObject::ErrorText::~ErrorText() {
  if (!has_) return;
  ErrorTexts& e = Errors();
  std::lock_guard<std::mutex> hold(e.lock);
  e.texts.erase(this);
}

clsGalaxyObject::ErrorText& clsGalaxyObject::ErrorText::operator=(std::string text) {
  if (!has_ && text.empty()) return *this;
  ErrorTexts& e = Errors();
  std::lock_guard<std::mutex> hold(e.lock);
  e.texts[this] = std::move(text);
  has_ = true;
  return *this;
}

const std::string& clsGalaxyObject::ErrorText::Text() const noexcept {
  static const std::string none;
  if (!has_) return none;
  ErrorTexts& e = Errors();
  std::lock_guard<std::mutex> hold(e.lock);
  auto it = e.texts.find(this);
  return it == e.texts.end() ? none : it->second;
}

std::shared_ptr<clsGalaxyObject> clsGalaxyObject::Parent() const noexcept { return parent_.lock(); }
void clsGalaxyObject::SetParent(const std::shared_ptr<clsGalaxyObject>& parent) noexcept { parent_ = parent; }

GalaxyPropertyList::Block* GalaxyPropertyList::Allocate(uint32_t room) {
  void* raw = ::operator new(sizeof(Block) + sizeof(PropertyPtr) * room);
  return new (raw) Block{0, room};
}

void GalaxyPropertyList::reserve(size_t n) {
  if (word_ || n == 0) return;
  SetBlock(Allocate(static_cast<uint32_t>(n)));
}

void GalaxyPropertyList::push_back(PropertyPtr p) {
  if (HoldsElement()) clear();
  Block* held = block();
  if (!held || held->size == held->room) {
    const uint32_t room = held ? held->room * 2 : 4;
    Block* b = Allocate(room);
    for (uint32_t i = 0; held && i < held->size; ++i) {
      new (b->items() + i) PropertyPtr(std::move(held->items()[i]));
      held->items()[i].~PropertyPtr();
    }
    b->size = held ? held->size : 0;
    ::operator delete(held);
    SetBlock(b);
    held = b;
  }
  new (held->items() + held->size++) PropertyPtr(std::move(p));
}

void GalaxyPropertyList::erase(const_iterator at) noexcept {
  Block* held = block();
  PropertyPtr* items = held->items();
  for (size_t i = static_cast<size_t>(at - items); i + 1 < held->size; ++i) items[i] = std::move(items[i + 1]);
  items[--held->size].~PropertyPtr();
}

void GalaxyPropertyList::clear() noexcept {
  Block* held = block();
  word_ = 0;
  if (!held) return;
  for (uint32_t i = 0; i < held->size; ++i) held->items()[i].~PropertyPtr();
  ::operator delete(held);
}

GalaxyPropertyList::const_iterator clsGalaxyObject::FindName(std::string_view name) const noexcept {
  return std::find_if(properties_.begin(), properties_.end(), [&](const PropertyPtr& p) { return p->Name == name; });
}

namespace {

// Names are short: a plain loop beats measuring the attribute's name first.
inline bool SameName(const char* a, std::string_view b) noexcept {
  for (char c : b)
    if (*a++ != c) return false;
  return *a == '\0';
}

// A value as a property holds it; a text when it would not fit (a value written later
// than the load was checked, into an element an object still reads).
Variant ValueOf(std::string_view text) noexcept {
  try {
    return mdlGalaxy::ReadAttributeValue(text);
  } catch (...) {
    try {
      return Variant(text);
    } catch (...) {
      return Variant();
    }
  }
}

// AppError 6 (as reading the value into a property gives) when a value is a number out
// of the 32-bit range. Plain whole numbers of up to nine digits, most values, need no look.
// A text that begins with a letter or "_" (a subtype name, most other values) is no number.
[[gnu::always_inline]] inline void CheckValue(std::string_view text) {
  if (kzxml::IsShortValue(text)) return;
  (void)mdlGalaxy::ReadAttributeValue(text);
}

}  // namespace

std::string_view clsGalaxyObject::ReadValue(std::string_view name) const noexcept {
  return kzxml::FindAttr(parser.Kept(), properties_.Element(), name);
}

void clsGalaxyObject::TakeFromElement() const {
  // Made where the document makes the properties it reads, while the document is there.
  std::shared_ptr<clsGalaxyParser> doc = parser.lock();
  const pugi::xml_node element = properties_.Element();
  const kzxml::KeptText* kept = parser.Kept();
  const size_t count = kzxml::CountAttrs(kept, element);
  // Room for one more: a property taken is mostly taken to be changed, often by one added.
  GalaxyPropertyList taken;
  taken.reserve(count + 1);
  std::string name;
  kzxml::ForEachAttr(kept, element, [&](std::string_view n, std::string_view value) {
    name.assign(n);
    if (doc)
      taken.push_back(PropertyArena::Make(doc->Arena(), name.c_str(), ValueOf(value)));
    else
      taken.push_back(std::make_shared<clsProperty>(name, ValueOf(value)));
    return true;
  });
  // The properties in place of the element, once all are made; the element's document
  // is no longer held (the parser stays).
  properties_.swap(taken);
  if (doc)
    parser = doc->Link();
  else
    parser.reset();
}

void clsGalaxyObject::TakeSubtreeProperties() {
  TakeProperties();
  for (const GalaxyObjectPtr& child : Childs) child->TakeSubtreeProperties();
}

int32_t clsGalaxyObject::PropertyCount() const noexcept {
  if (!properties_.HoldsElement()) return static_cast<int32_t>(properties_.size());
  return static_cast<int32_t>(kzxml::CountAttrs(parser.Kept(), properties_.Element()));
}

bool clsGalaxyObject::HasProperty(std::string_view name) const noexcept {
  return properties_.HoldsElement() ? ReadValue(name).data() != nullptr : FindName(name) != properties_.end();
}

PropertyPtr clsGalaxyObject::Property(int32_t position) const {
  if (position < 1 || position > PropertyCount()) return nullptr;
  TakeProperties();
  return properties_[static_cast<size_t>(position) - 1];
}

PropertyPtr clsGalaxyObject::Property(std::string_view name) const {
  if (properties_.HoldsElement() && !ReadValue(name).data()) return nullptr;
  TakeProperties();
  auto it = FindName(name);
  return it == properties_.end() ? nullptr : *it;
}

PropertyPtr clsGalaxyObject::Property(const Variant& indexOrName) const {
  if (indexOrName.IsString()) return Property(std::string_view(indexOrName.AsString()));
  int32_t n = 0;
  if (!indexOrName.IsNumeric() || !mdlGalaxy::GalaxyNumber(indexOrName, n)) return nullptr;
  return Property(n);
}

Variant clsGalaxyObject::NamedProperty(std::string_view name) const {
  if (properties_.HoldsElement()) {
    const std::string_view text = ReadValue(name);
    return text.data() ? ValueOf(text) : Variant();
  }
  auto it = FindName(name);
  return it == properties_.end() ? Variant() : (*it)->Value;
}

int32_t clsGalaxyObject::NumberOf(std::string_view name) const noexcept {
  if (properties_.HoldsElement()) {
    const std::string_view text = ReadValue(name);
    return text.data() ? mdlGalaxy::GalaxyLong(ValueOf(text)) : 0;
  }
  auto it = FindName(name);
  return it == properties_.end() ? 0 : mdlGalaxy::GalaxyLong((*it)->Value);
}

int32_t clsGalaxyObject::otype() const noexcept { return NumberOf("t"); }
void clsGalaxyObject::SetOtype(int32_t t) { AddProperty("t", Variant(t)); }
Variant clsGalaxyObject::subtype() const { return NamedProperty("s"); }
void clsGalaxyObject::SetSubtype(const Variant& s) { AddProperty("s", s); }
int32_t clsGalaxyObject::x() const noexcept { return NumberOf("x"); }
void clsGalaxyObject::SetX(int32_t v) { AddProperty("x", Variant(v)); }
int32_t clsGalaxyObject::y() const noexcept { return NumberOf("y"); }
void clsGalaxyObject::SetY(int32_t v) { AddProperty("y", Variant(v)); }
int32_t clsGalaxyObject::z() const noexcept { return NumberOf("z"); }
void clsGalaxyObject::SetZ(int32_t v) { AddProperty("z", Variant(v)); }

std::string clsGalaxyObject::key() const { return std::to_string(id) + "k"; }

std::string clsGalaxyObject::ObjectTypeName() const {
  return kz::LookupName(mdlGalaxy::GalaxyTypeNames, otype(), true);
}

void clsGalaxyObject::RemoveProperty(std::string_view name) {
  TakeProperties();
  auto it = FindName(name);
  if (it == properties_.end()) return;
  properties_.erase(it);
  Dirty = true;
}

void clsGalaxyObject::AddProperty(const std::string& name, const Variant& value) {
  TakeProperties();
  auto it = FindName(name);
  if (it != properties_.end()) {
    (*it)->Value = value;
    // The first property of the name, as every value set through the object is: its
    // attribute is found by that name.
    Dirty.ValueSet(static_cast<size_t>(it - properties_.begin()));
  } else {
    properties_.push_back(std::make_shared<clsProperty>(name, value));
    Dirty = true;
  }
}

void clsGalaxyObject::PlaceChildren(std::vector<GalaxyObjectPtr>& read) { Childs.AssignRead(read); }

namespace {

// Whether a handle of pugixml (a node or an attribute: its object's address) is null,
// read in place rather than through a call into the library at every step of a walk.
template <class Handle>
inline bool IsNull(const Handle& h) noexcept {
  static_assert(sizeof(Handle) == sizeof(void*));
  const void* p;
  std::memcpy(&p, &h, sizeof p);
  return p == nullptr;
}

}  // namespace

struct clsGalaxyObject::Reading {
  clsGalaxyParser& parser;
  // The parser and the document read: each object of that parser that reads its
  // element holds both through this one link.
  GalaxyParserLink link;
  std::shared_ptr<const kzxml::KeptDocument> doc;
  clsXMLParser& xml;
  // The element where reading failed (null while none did).
  pugi::xml_node stoppedAt;
  // The children read, a list for each level (kept from one element to the next).
  std::vector<std::vector<GalaxyObjectPtr>>& levels;
};

void clsGalaxyObject::HoldDocument(const Reading& reading) const {
  if (parser.SameHold(reading.link)) return;
  // The objects the reading parser made (all it reads but, at most, the first) share the
  // reading's link; any other keeps its own parser.
  if (parser.SameParser(reading.link))
    parser = reading.link;
  else
    parser = parser.WithDocument(reading.doc);
}

std::string clsGalaxyObject::DeeperText() {
  return "Objects are nested deeper than " + std::to_string(kMaxDepth) + " levels.";
}

bool clsGalaxyObject::FromXML(clsGalaxyParser& parser, clsXMLParser& xml, bool gatesOnly) {
  return Read(parser, xml, gatesOnly, nullptr);
}

bool clsGalaxyObject::FromXML(clsGalaxyParser& parser, clsXMLParser& xml, const mdlGalaxy::SectorSurvey& survey) {
  return Read(parser, xml, true, &survey);
}

bool clsGalaxyObject::Read(clsGalaxyParser& parser, clsXMLParser& xml, bool gatesOnly,
                           const mdlGalaxy::SectorSurvey* survey) {
  if (!xml.IsElementNamed("o")) {
    lastError_ = "Starting tag is not 'o'";
    return false;
  }
  static thread_local std::vector<std::vector<GalaxyObjectPtr>> levels(kMaxDepth + 2);
  Reading reading{parser, GalaxyParserLink(parser.weak_from_this(), xml.Document()), xml.Document(), xml,
                  pugi::xml_node(), levels};
  // The elements are walked in the document itself: the cursor stays on this one, and
  // goes to the element where reading stopped when it fails.
  if (ReadElement(reading, xml.CurrentNode(), gatesOnly, 1, survey)) return true;
  xml.MoveTo(reading.stoppedAt);
  return false;
}

// A child element read (at `depth` + 1) into a new object, appended to `read`.
[[gnu::always_inline]] inline bool clsGalaxyObject::ReadChild(Reading& reading, const GalaxyObjectPtr& self,
                                                             pugi::xml_node element, int32_t depth,
                                                             std::vector<GalaxyObjectPtr>& read) {
  // Made holding the reading's link, which it keeps while it reads its element.
  GalaxyObjectPtr child = reading.parser.NewGalObject(self, reading.link);
  if (!child->ReadElement(reading, element, false, depth + 1)) {
    lastError_ = child->GetLastError();
    return false;
  }
  // Its own subtree is registered already, by the reading just done; it has a parent,
  // so it is no sector.
  reading.parser.objects.AddId(child, child->id);
  read.push_back(std::move(child));
  return true;
}

// Kept out of ReadElement, which reads every other element: its walk stays small enough
// for the steps it makes for each child to be written in line.
[[gnu::noinline]] bool clsGalaxyObject::ReadGates(Reading& reading, const GalaxyObjectPtr& self,
                                                  const mdlGalaxy::SectorSurvey& survey, int32_t depth,
                                                  std::vector<GalaxyObjectPtr>& read) {
  // Only the gates found are read, in order (one that fails stops the reading there);
  // a child too deep after them stops it where the survey stopped.
  for (pugi::xml_node gate : survey.gates)
    if (!ReadChild(reading, self, gate, depth, read)) return false;
  if (survey.deep()) {
    lastError_ = DeeperText();
    reading.stoppedAt = survey.deepAt;
    return false;
  }
  reading.parser.unreadElements_ += survey.unread;
  return true;
}

bool clsGalaxyObject::ReadElement(Reading& reading, pugi::xml_node element, bool gatesOnly, int32_t depth,
                                  const mdlGalaxy::SectorSurvey* survey) {
  try {
    if (!SameName(kzxml::Node(element).name(), "o")) {
      lastError_ = "Starting tag is not 'o'";
      reading.stoppedAt = element;
      return false;
    }
    if (depth > kMaxDepth) {
      lastError_ = DeeperText();
      reading.stoppedAt = element;
      return false;
    }
    if (XMLBookmark == 0) XMLBookmark = reading.xml.AddBookmark(element);

    // The properties are the element's attributes, read where they stand; a value a
    // property could not hold fails the load here, as it would taking the property.
    properties_.HoldElement(element);
    HoldDocument(reading);
    // (A tag left in the text whose values are all short, most of a map's, needs no look.)
    bool shortValues = false;
    if (!reading.doc->kept.LeftAt(element, shortValues) || !shortValues)
      kzxml::ForEachAttr(&reading.doc->kept, element, [](std::string_view, std::string_view value) {
        CheckValue(value);
        return true;
      });

    if (!gatesOnly) Loaded = true;
    // The children are walked in the document's records (no call into the library for
    // each step).
    kzxml::Node c = kzxml::Node(element).firstChild();
    while (c && c.type() != pugi::node_element) c = c.nextSibling();
    if (c) {
      auto self = shared_from_this();
      // The children read are gathered and go into Childs at once, as read.
      std::vector<GalaxyObjectPtr>& read = reading.levels[static_cast<size_t>(depth)];
      read.clear();
      bool ok = true;
      if (gatesOnly) {
        // The other children are not read now, only measured, so that a map that opens
        // can be loaded: surveyed here unless the open surveyed them already.
        if (survey) {
          ok = ReadGates(reading, self, *survey, depth, read);
        } else {
          const auto own = mdlGalaxy::SurveySectors({element}, kMaxDepth - depth - 1, &reading.doc->kept);
          ok = ReadGates(reading, self, own.front(), depth, read);
        }
      } else {
        for (; c; c = c.nextSibling())
          if (c.type() == pugi::node_element && !(ok = ReadChild(reading, self, c.Handle(), depth, read))) break;
      }
      PlaceChildren(read);
      if (!ok) return false;
    }
    Dirty = false;
    return true;
  } catch (const kz::AppError& e) {
    lastError_ = e.Description;
  } catch (const std::exception& e) {
    lastError_ = e.what();
  }
  if (IsNull(reading.stoppedAt)) reading.stoppedAt = element;
  return false;
}

namespace {

bool IsOneLetter(const std::string& name, char c) { return name.size() == 1 && name[0] == c; }

// A property's value handed to the cursor: numbers as numbers (compared with the
// attribute without being written out), texts where the property holds them.
void PutValue(clsXMLParser::AttrWriter& w, const char* name, const Variant& v) {
  switch (v.Kind()) {
    case kz::VariantKind::Integer: w.Number(name, v.AsInteger()); return;
    case kz::VariantKind::Long: w.Number(name, v.AsLong()); return;
    case kz::VariantKind::String: {
      const std::string& text = v.AsString();
      w.Text(name, text.c_str(), text.size());
      return;
    }
    default: {
      const std::string text = kz::CStr(v);
      w.Text(name, text.c_str(), text.size());
      return;
    }
  }
}

// The marked values of an element in step with its properties, each set where the
// attribute of its name differs: what writing every property would change, as every
// other attribute holds what it would be given. Each marked property is the first of its
// name (see AddProperty), so its attribute is the first of that name. False when one has
// no attribute (the caller then writes every property).
bool WriteMarked(clsXMLParser::AttrWriter& w, const GalaxyPropertyList& properties, uint32_t marked) {
  // Straight from one mark to the next (mostly one, past a few unmarked).
  const size_t count = properties.size();
  for (; marked; marked &= marked - 1) {
    const size_t i = static_cast<size_t>(__builtin_ctz(marked));
    if (i >= count) break;
    const clsProperty& p = *properties[i];
    const std::string& name = p.Name;
    if (name.empty() || kzxml::IsNamespaceDecl(name.c_str())) continue;  // never written
    const Variant& v = p.Value;
    bool found;
    if (IsOneLetter(name, 't')) {
      found = w.SetNamedNumber("t", mdlGalaxy::GalaxyLong(v));
    } else if (v.Kind() == kz::VariantKind::Integer) {
      found = w.SetNamedNumber(name.c_str(), v.AsInteger());
    } else if (v.Kind() == kz::VariantKind::Long) {
      found = w.SetNamedNumber(name.c_str(), v.AsLong());
    } else if (v.Kind() == kz::VariantKind::String) {
      const std::string& text = v.AsString();
      found = w.SetNamed(name.c_str(), text.c_str(), text.size());
    } else {
      const std::string text = kz::CStr(v);
      found = w.SetNamed(name.c_str(), text.c_str(), text.size());
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

bool clsGalaxyObject::ToXML(clsXMLParser& xml) { return WriteXML(xml, nullptr); }

void clsGalaxyObject::PrefetchWritten(bool properties) const noexcept {
  const GalaxyWrite write = Dirty.Next();
  if (write == GalaxyWrite::kNone) return;
  const PropertyPtr* items = properties_.begin();  // null while the element is read
  if (!items) return;
  // The first property marked (or the first of all, for a write of every one).
  const uint32_t marked = Dirty.Marked();
  const size_t first = write == GalaxyWrite::kMarked && marked ? static_cast<size_t>(__builtin_ctz(marked)) : 0;
  if (!properties) {
    // (The list is not read here: that is what is asked for.)
    __builtin_prefetch(items + first);
    return;
  }
  if (first >= properties_.size()) return;
  const char* p = reinterpret_cast<const char*>(items[first].get());
  __builtin_prefetch(p);
  __builtin_prefetch(p + sizeof(clsProperty) - 1);
}

bool clsGalaxyObject::WriteXML(clsXMLParser& xml, std::vector<clsGalaxyObject*>* saved) {
  // The cursor is placed only where something is written: an unchanged object that has
  // its element costs no cursor move.
  if (XMLBookmark <= 0) {
    GalaxyObjectPtr parent = Parent();
    // A map is never written deeper than it could be read back.
    if (Depth() > kMaxDepth) {
      lastError_ = "Objects are nested deeper than " + std::to_string(kMaxDepth) + " levels.";
      return false;
    }
    auto doc = parser.lock();
    int32_t at = parent ? parent->XMLBookmark : doc ? doc->UniverseBookmark : 0;
    if (at <= 0 || !xml.SelectBookmark(at)) {
      lastError_ = "Unable to select parent's bookmark: " + xml.GetLastError();
      return false;
    }
    if (!xml.CreateNode("o", Variant(), doc ? doc->Namespace : std::string())) {
      lastError_ = "Unable to create the element: " + xml.GetLastError();
      return false;
    }
    XMLBookmark = xml.AddBookmark();
    Dirty = true;  // a new element gets every property
  } else if (Dirty && !xml.SelectBookmark(XMLBookmark)) {
    lastError_ = "Unable to select my bookmark: " + xml.GetLastError();
    return false;
  }

  if (const GalaxyWrite write = Dirty.Next(); write != GalaxyWrite::kNone) {
    TakeProperties();
    // (A bookmark selects an element: the writer is there.)
    clsXMLParser::AttrWriter w = xml.WriteNodeAttrs();
    // In step, only the values set since are looked at; otherwise (or should one of
    // them have no attribute in its place) every property is written.
    bool marked = false;
    if (w && write == GalaxyWrite::kMarked) {
      marked = WriteMarked(w, properties_, Dirty.Marked());
      if (!marked) w = xml.WriteNodeAttrs();  // from the first attribute again
    }
    if (w && !marked) {
      // Every attribute goes but the namespace declarations, which place the element;
      // then `t`, `s` and the rest in order (the first `t` and `s` found), each handed
      // to the cursor as it comes.
      const clsProperty* t = nullptr;
      const clsProperty* sub = nullptr;
      for (const PropertyPtr& p : properties_) {
        const std::string& name = p->Name;
        if (!t && IsOneLetter(name, 't')) t = p.get();
        if (!sub && IsOneLetter(name, 's')) sub = p.get();
        if (t && sub) break;
      }
      // `t` stands first, a number whatever its value's kind.
      w.Number("t", t ? mdlGalaxy::GalaxyLong(t->Value) : 0);
      // A missing subtype stays missing: an empty `s` would read back as a subtype.
      if (sub) PutValue(w, "s", sub->Value);
      for (const PropertyPtr& p : properties_) {
        const std::string& name = p->Name;
        if (name.empty() || IsOneLetter(name, 't') || IsOneLetter(name, 's')) continue;
        if (kzxml::IsNamespaceDecl(name.c_str())) continue;  // kept in place above
        PutValue(w, name.c_str(), p->Value);
      }
      w.Finish();
    }
    // The element now holds what the properties give.
    if (w) Dirty.Wrote();
    if (saved) {
      if (w)
        Dirty.Saved();
      else
        Dirty = false;
      saved->push_back(this);
    }
  }

  bool result = true;
  // The children lie scattered over the heap, and the properties and the element a write
  // of each reads lie further on: each is asked for in stages ahead of its turn (the
  // object first, then its list of properties and its element, then the properties to be
  // written), so that the cache misses overlap with the work on the ones before. (Walked
  // as they are shown: no copy of the list is parted for a walk.)
  constexpr ptrdiff_t kObjectAhead = 8, kListAhead = 5, kPropertyAhead = 2;
  const GalaxyChildList& children = Childs;
  const auto last = children.end();
  for (auto it = children.begin(); it != last; ++it) {
    const auto left = last - it;
    if (left > kObjectAhead) {
      const clsGalaxyObject* ahead = it[kObjectAhead].get();
      __builtin_prefetch(&ahead->XMLBookmark);
      __builtin_prefetch(&ahead->properties_);
    }
    // (Only for what is to be written: most objects of most saves are not.)
    if (left > kListAhead) {
      const clsGalaxyObject* ahead = it[kListAhead].get();
      if (ahead->Dirty) {
        ahead->PrefetchWritten(false);
        xml.PrefetchBookmark(ahead->XMLBookmark);
      }
    }
    if (left > kPropertyAhead) {
      const clsGalaxyObject* ahead = it[kPropertyAhead].get();
      if (ahead->Dirty) {
        ahead->PrefetchWritten(true);
        xml.PrefetchBookmarkAttributes(ahead->XMLBookmark);
      }
    }
    const GalaxyObjectPtr& child = *it;
    if (!child->WriteXML(xml, saved)) {
      if (result) lastError_ = child->GetLastError();
      result = false;
    }
  }
  return result;
}

bool clsGalaxyObject::DeleteFromXML(clsXMLParser& xml) {
  xml.Push();
  bool ok = false;
  if (XMLBookmark <= 0 || !xml.SelectBookmark(XMLBookmark)) {
    lastError_ = "Unable to select object bookmark.";
    // The properties of the subtree are taken from its elements before they go.
  } else if (TakeSubtreeProperties(); !xml.DeleteNode(".")) {
    lastError_ = "Error deleting xml:\r\n" + xml.GetLastError();
  } else {
    xml.RemoveBookmark(XMLBookmark);
    XMLBookmark = 0;
    Dirty = true;
    for (const GalaxyObjectPtr& child : Childs) child->ForgetElements();
    ok = true;
  }
  xml.Pop();
  return ok;
}

int32_t clsGalaxyObject::Depth() const noexcept {
  int32_t depth = 1;
  for (GalaxyObjectPtr p = Parent(); p && depth <= 1000000; p = p->Parent()) ++depth;
  return depth;
}

int32_t clsGalaxyObject::Height() const noexcept {
  int32_t h = 0;
  for (const GalaxyObjectPtr& c : Childs) h = std::max(h, c->Height());
  return h + 1;
}

void clsGalaxyObject::ForgetElements() {
  TakeProperties();
  XMLBookmark = 0;
  Dirty = true;
  for (const GalaxyObjectPtr& child : Childs) child->ForgetElements();
}

GalaxyObjectPtr clsGalaxyObject::Copy() {
  GalaxyObjectPtr copy;
  if (auto doc = parser.lock()) {
    copy = doc->CreateGalObject(Parent());
  } else {
    copy = std::make_shared<clsGalaxyObject>();
    copy->SetParent(Parent());
  }
  TakeProperties();
  for (const PropertyPtr& p : properties_) copy->AddProperty(p->Name, p->Value);
  for (const GalaxyObjectPtr& child : Childs) {
    GalaxyObjectPtr c = child->Copy();
    copy->Childs.Add(c, c->id ? c->key() : std::string());
    c->SetParent(copy);
  }
  copy->Loaded = true;
  return copy;
}
