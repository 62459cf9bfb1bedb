// clsXMLParser: an XML document walked with a cursor (a current node, a node stack
// and numbered bookmarks). Files are decoded and encoded by the game object library
// (plain, packed, or inside a catalog); the document itself is pugixml's.
//
// Loading keeps comments and processing instructions and drops text that is only
// white space. Node references kept in the stack and in bookmarks are checked before
// use: a node that was deleted, or that belongs to an earlier document, is never
// selected again (SelectBookmark gives False, Pop leaves the current node alone).
// Bookmarks are numbered from 1, never twice in the life of the cursor (not even across
// documents), and indexed by node from the first node deleted on, so selecting one and
// deleting a node cost the same however many bookmarks the document has (deleting is
// linear in the size of the deleted subtree; the first delete in a document indexes its
// bookmarks, once).
//
// A document read from a text is written back in that text's layout: what the cursor
// did not change is copied byte for byte, what it changed is formed anew in the layout
// of its neighbours (see XMLLayout.h). A document made new is written in the cursor's
// own layout (tabs, CR LF after the declaration).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "core/Variant.h"
#include "core/XMLAttrWalk.h"
#include "core/XMLKeptText.h"
#include "core/XMLLayout.h"
#include "core/XMLNodeTable.h"

class clsXMLParser {
 public:
  clsXMLParser();
  ~clsXMLParser();
  clsXMLParser(const clsXMLParser&) = delete;
  clsXMLParser& operator=(const clsXMLParser&) = delete;

  bool OpenFile(const std::string& path);
  // The loading step of OpenFile on a text already decoded (UTF-8).
  bool LoadText(const std::string& text);
  std::string GetLastError() const { return lastError_; }
  bool SelectRoot();
  std::string SelectionLanguage() const { return std::string(); }
  void SelectionLanguage(const std::string&) {}
  bool SelectNode(const std::string& path);
  bool PrevNode();
  bool NextNode();
  std::string GetNodeValue() const;
  std::string GetNodeAttr(const kz::Variant& key) const;
  int32_t GetNodeAttrCount() const;
  // Every attribute of the current node in order, as name and value (valid during the call).
  template <class Visit>
  void ForEachNodeAttr(Visit&& visit) const {
    if (!HasCurrentNode()) return;
    if (const char* left = LeftAttrs()) {
      // Read where the text holds them, each ended by a NUL for the call.
      std::string name, value;
      kzxml::ForEachPlainAttr(left, [&](std::string_view n, std::string_view v) {
        name.assign(n);
        value.assign(v);
        visit(name.c_str(), value.c_str());
        return true;
      });
      return;
    }
    for (pugi::xml_attribute a = current_.first_attribute(); a; a = a.next_attribute()) visit(a.name(), a.value());
  }
  // The value of the current node's attribute of that name; null when there is none
  // (valid until the node changes).
  const char* FindNodeAttr(const char* name) const;
  // Whether the current node is an element of that name.
  bool IsElementNamed(const char* name) const;
  std::string GetAttrName(const kz::Variant& key) const;
  std::string GetNodeName() const;
  bool Down();
  bool up();
  void Unload();
  void Push();
  void Pop();
  bool SetNodeAttr(const kz::Variant& key, const kz::Variant& value);
  bool SetNodeValue(const kz::Variant& value);
  bool SaveToFile(const std::string& path, int32_t mode);
  bool InsertNodeBefore(const std::string& name, int32_t bookmark, const kz::Variant& text);
  bool CreateNode(const std::string& name, const kz::Variant& text = kz::Variant(), const std::string& ns = "");
  // The namespace URI of the current node; AppError 91 when there is none.
  std::string GetNodeNamespace() const;
  bool DeleteNode(const std::string& path);
  bool CreateDocument(const std::string& root, const std::string& ns);
  int32_t AddBookmark();
  // Room for `more` bookmarks beyond those made, taken at once.
  void ReserveBookmarks(size_t more) { bookmarks_.reserve(bookmarks_.size() + more); }
  // A bookmark of a node of the current document (the current node stays where it is).
  int32_t AddBookmark(pugi::xml_node node);
  bool RemoveBookmark(int32_t bookmark);
  bool SelectBookmark(int32_t bookmark);
  // Asks the cache for the node of a bookmark and the records that follow it (an element
  // read from a text has its attributes right after it): a walk that is to write it a
  // few turns on starts its cache misses early. Nothing for a bookmark of no node.
  void PrefetchBookmark(int32_t bookmark) const noexcept;
  // The second step of the same, a turn or two later (the node being in the cache by
  // then): its attribute records, wherever they were made (attributes brought from the
  // kept text lie apart from their node).
  void PrefetchBookmarkAttributes(int32_t bookmark) const noexcept;
  bool DeleteNodeAttr(const kz::Variant& key);
  // Removes every attribute of the current element but its namespace declarations
  // ("xmlns", "xmlns:..."); false when the current node is no element.
  bool ClearNodeAttrs();
  // Appends an attribute to the current element without looking for one of that name
  // (the caller knows there is none); false when the current node is no element.
  bool AppendNodeAttr(const char* name, const char* value);
  // Rewrites the attributes of the current element as a sequence: BeginNodeAttrs, then
  // PutNodeAttr for each attribute in order, then EndNodeAttrs. The element ends up with
  // exactly those attributes in that order (after its namespace declarations, which
  // stay); attributes already there under the same name in the same place are written
  // only when their value differs.
  bool BeginNodeAttrs();
  void PutNodeAttr(const char* name, const char* value);
  void EndNodeAttrs();
  // The same sequence given at once, each value with its length (a null name, or an
  // empty one, is left out as PutNodeAttr leaves it): one pass over the element's
  // attributes. Ends any sequence under way; false when the current node is no element.
  struct AttrText {
    const char* name;
    const char* value;
    size_t size;
  };
  bool SetNodeAttrs(const AttrText* attrs, size_t count);
  // The same rewrite handed over one attribute at a time, as the caller forms them: each
  // is compared with the attribute in its place as it comes (a number without being
  // written out first), and only what differs is set; Finish takes away what was not
  // given. Nothing else may change the element until then. Begun through
  // WriteNodeAttrs (false when the current node is no element).
  class AttrWriter {
   public:
    explicit operator bool() const noexcept { return x_ != nullptr; }
    // An attribute and its value (`size` bytes; the value ends in a NUL there). A null
    // name, or an empty one, is left out.
    void Text(const char* name, const char* value, size_t size) {
      if (!name || !*name) return;
      if (!value) value = "", size = 0;
      if (Matches(name)) {
        if (!kzxml::SameText(at_.value(), value)) SetHere(value, size);
        Advance();
        return;
      }
      Append(name, value, size);
    }
    // An attribute whose value is a whole number, in decimal.
    void Number(const char* name, int32_t n) {
      if (!name || !*name) return;
      if (Matches(name)) {
        if (!IsDecimalOf(at_.value(), n)) SetNumberHere(n);
        Advance();
        return;
      }
      char buf[12];
      Append(name, buf, Decimal(buf, n));
    }
    // The attributes not given, from the first that did not match on, go.
    void Finish();
    // Instead of the whole sequence: the attribute of that name already there (the first
    // that declares no namespace) takes the value where its own differs, compared as
    // Text and Number compare; nothing else changes, and no Finish follows. False (with
    // nothing changed) when the element has no such attribute.
    bool SetNamed(const char* name, const char* value, size_t size);
    bool SetNamedNumber(const char* name, int32_t n);

   private:
    friend class clsXMLParser;
    explicit AttrWriter(clsXMLParser* x) noexcept : x_(x) {}
    bool Matches(const char* name) const noexcept {
      if (appending_) return false;
      const char* have = at_.name();
      return *have && kzxml::SameText(have, name);
    }
    // Whether a text is `n` as Decimal writes it.
    static bool IsDecimalOf(const char* s, int32_t n) noexcept {
      uint32_t u = static_cast<uint32_t>(n);
      if (n < 0) {
        if (*s++ != '-') return false;
        u = 0u - u;
      }
      if (*s == '0') return u == 0 && s[1] == '\0';
      uint64_t v = 0;
      int digits = 0;
      for (; *s >= '0' && *s <= '9' && digits <= 10; ++s, ++digits) v = v * 10 + static_cast<uint64_t>(*s - '0');
      return *s == '\0' && digits > 0 && v == u;
    }
    // `n` in decimal, ended by a NUL; its length.
    static size_t Decimal(char* buf, int32_t n) noexcept;
    // The writer at the attribute of that name (see SetNamed); false when there is none.
    bool SeekNamed(const char* name) noexcept;
    void Advance() noexcept {
      at_ = at_.next();
      while (kzxml::IsNamespaceDecl(at_.name())) at_ = at_.next();
    }
    void Tag();
    void SetHere(const char* value, size_t size);
    void SetNumberHere(int32_t n);
    void Append(const char* name, const char* value, size_t size);
    void DropRest();

    clsXMLParser* x_;
    pugi::xml_node element_;
    kzxml::Attr at_;
    bool keeps_ = false;
    bool tagged_ = false;
    bool appending_ = false;
  };
  AttrWriter WriteNodeAttrs();
  // AppError 5 when the document refuses the move (into the node's own subtree).
  bool MoveNode(int32_t node, int32_t target, bool asChild);

  // The document's XML text as SaveToFile writes it (UTF-8, with its declaration).
  std::string GetXML() const;
  bool HasDocument() const { return doc_ != nullptr; }
  bool HasCurrentNode() const noexcept { return doc_ && !IsNullHandle(current_); }
  // The current node (null without one), and the document it belongs to: a holder of the
  // document keeps its nodes' memory, and reads them, after the cursor has gone on to
  // another document or is gone itself.
  pugi::xml_node CurrentNode() const { return HasCurrentNode() ? current_ : pugi::xml_node(); }
  const std::shared_ptr<kzxml::KeptDocument>& Document() const noexcept { return doc_; }
  // The levels of elements below the current element (its children are level 1),
  // counted no further than one past `limit`; 0 without a current element.
  int32_t ElementDepth(int32_t limit) const;
  // The same below any element (0 for a null node or one without element children);
  // with `elements`, the elements walked below it are added there (all of them when the
  // depth is within `limit`).
  static int32_t ElementDepthBelow(pugi::xml_node top, int32_t limit, size_t* elements = nullptr);
  // Makes a node of the current document the current node (a reader that walked the
  // document itself hands the cursor back where it stopped); false for a null node.
  bool MoveTo(pugi::xml_node node);
  int32_t StackDepth() const { return static_cast<int32_t>(stack_.size()); }

 private:
  // A kept node of the stack: valid while its document is the current one and it was
  // not deleted.
  struct Ref {
    pugi::xml_node node;
    uint32_t generation : 30 = 0;  // the document's generation, as far as kGenerationMask
    uint32_t dead : 1 = 0;
  };
  static constexpr uint32_t kGenerationMask = (uint32_t{1} << 30) - 1;
  // A bookmark's entry, eight bytes (a map holds one for each of its objects): its node's
  // address, and in the low two bits (a node's address is a multiple of four however
  // the library lays its records out) whether the bookmark was made and not removed, and
  // whether its node was deleted. The entries are those of the current document only (a
  // new document starts without any), so they need no generation.
  class Mark {
   public:
    Mark() noexcept = default;
    explicit Mark(pugi::xml_node n) noexcept : word_(reinterpret_cast<uintptr_t>(n.internal_object()) | kPresent) {}
    pugi::xml_node Node() const noexcept {
      return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(word_ & ~kFlags));
    }
    const void* Address() const noexcept { return reinterpret_cast<const void*>(word_ & ~kFlags); }
    bool Present() const noexcept { return (word_ & kPresent) != 0; }
    bool Dead() const noexcept { return (word_ & kDead) != 0; }
    void Kill() noexcept { word_ |= kDead; }

   private:
    static constexpr uintptr_t kPresent = 1, kDead = 2, kFlags = 3;
    uintptr_t word_ = 0;
  };
  static_assert(sizeof(Mark) == sizeof(void*));

  // Whether a node handle is null, read in place (a handle is its node's address): no
  // call into the library for the test every step of a walk makes.
  static bool IsNullHandle(const pugi::xml_node& n) noexcept {
    static_assert(sizeof(pugi::xml_node) == sizeof(void*));
    const void* p;
    std::memcpy(&p, &n, sizeof p);
    return p == nullptr;
  }
  void NewDocument();
  // LoadText on a text the cursor may keep.
  bool LoadOwned(std::string&& text);
  // The library's reading of `buffer` (the compacted text, or null for the whole text)
  // into the new document, which keeps the compaction.
  pugi::xml_parse_result Parse(char* buffer, size_t size, kzxml::Compaction&& compaction, const std::string& text);
  bool KeepsLayout() const noexcept { return doc_ && !doc_->kept.source.empty(); }
  // The attributes of the current element brought into the document's records, when
  // they were left in the text (see XMLKeptText.h): before anything reads or changes
  // them through the library.
  // Every element's attributes, before the library looks for a path that names them.
  void BringForPath(const std::string& path);
  // Where the current element's attributes begin in the kept text, while they are left
  // there (null otherwise): what only reads them reads them there.
  const char* LeftAttrs() const noexcept {
    return doc_ && doc_->kept.AnyLeft() && !IsNullHandle(current_) ? doc_->kept.LeftAt(current_) : nullptr;
  }
  // The attribute that `key` names in the text's attributes at `left` (by name, or by
  // 1-based position); data() null when none.
  static std::string_view LeftAttr(const char* left, const kz::Variant& key, bool name);
  void BringCurrent() const {
    if (doc_ && doc_->kept.AnyLeft()) doc_->kept.Bring(current_);
  }
  bool Alive(const Ref& r) const { return doc_ && !r.dead && r.generation == generation_; }
  Ref Keep(pugi::xml_node n) const {
    Ref r;
    r.node = n;
    r.generation = generation_;
    return r;
  }
  // The next generation: a document made or let go (kept references of the one before
  // then never match, unless a reference outlives 2^30 documents).
  void NextGeneration() noexcept { generation_ = (generation_ + 1) & kGenerationMask; }
  pugi::xml_node Resolve(int32_t bookmark) const;
  // The entry of a bookmark of a node of the current document that is still there; null
  // for any other number.
  const Mark* LiveMark(int32_t bookmark) const noexcept;
  // The entry of a bookmark of the current document; null for any other number.
  Mark* Slot(int32_t bookmark);
  // The entry of a bookmark known to be of the current document.
  Mark& At(int32_t bookmark) { return bookmarks_[static_cast<size_t>(bookmark - base_) - 1]; }
  pugi::xml_attribute Attribute(const kz::Variant& key) const;
  void SetText(pugi::xml_node n, const std::string& text);
  void Forget(pugi::xml_node gone);
  // The node index: the first bookmark of each node, the others chained through
  // sameNode_. It is made at the first delete of a document (a document read and never
  // cut takes no room for it), and kept up from then on.
  void IndexBookmarks();
  void IndexRemove(const void* node, int32_t bookmark);
  void IndexDropNode(const void* node);
  void IndexClear();

  std::shared_ptr<kzxml::KeptDocument> doc_;
  uint32_t generation_ = 0;
  pugi::xml_node current_;
  std::vector<Ref> stack_;
  std::vector<Mark> bookmarks_;  // bookmark n at n - base_ - 1
  // Bookmarks up to this number belong to earlier documents.
  int32_t base_ = 0;
  // The next attribute PutNodeAttr compares with, its name (null at the end), the element
  // BeginNodeAttrs began on, and whether the sequence has marked it changed.
  void PutAt(kzxml::Attr a);
  // Ends a sequence under way without touching the element: attributes or the element
  // are about to go, and the sequence must not keep a handle of them.
  void EndAttrSequence();
  kzxml::Attr putAt_;
  const char* putName_ = nullptr;
  pugi::xml_node putNode_;
  bool putTagged_ = false;
  // The bookmarks that point at a node (nodes of the current document), once indexed.
  kzxml::NodeTable<int32_t> nodeIndex_;
  bool indexed_ = false;
  // A bookmark made on a node that had one already -> the bookmark made before it on
  // that node (rare: most nodes have one bookmark at most, and no entry here).
  std::unordered_map<int32_t, int32_t> sameNode_;
  int32_t NextSame(int32_t bookmark) const {
    if (sameNode_.empty()) return 0;
    auto it = sameNode_.find(bookmark);
    return it == sameNode_.end() ? 0 : it->second;
  }
  void SetNextSame(int32_t bookmark, int32_t next) {
    if (next)
      sameNode_[bookmark] = next;
    else if (!sameNode_.empty())
      sameNode_.erase(bookmark);
  }
  int32_t counter_ = 0;
  // The length of the last text GetXML made: room for the next one is taken at once.
  mutable size_t lastXmlSize_ = 0;
  std::string lastError_;
  // Whether the file of the document (whose text, "" for a document made new, the
  // document keeps) began with a byte-order mark, and what the cursor changed since.
  bool byteOrderMark_ = false;
  kzxml::EditMarks marks_;
};
