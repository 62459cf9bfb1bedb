#pragma once
// kz::Collection<T>: an ordered collection of items with 1-based positions and an
// optional text key per item. Keys compare without case (ASCII letters folded; all
// other bytes, including UTF-8 sequences, compare exactly). An empty key means "no key".
//
// Complexity (n = Count()):
//   Add at the end ............ O(1) amortised (plus one hash insert when keyed)
//   AssignAll ................. O(n), the key table filled in its own order (no
//                               cache miss per key on large collections); the
//                               items stand in one block in their order, and no
//                               list of positions is made before the order changes
//                               (then one O(n) listing)
//   AssignNumbered ............ O(n), no key table at all while each item's key is
//                               its position's number ("12k"): a key is found from
//                               its number; the table is made once that no longer
//                               holds (an item removed, or added other than at the
//                               end under the next number)
//   Add before/after a position O(n) (pointer shift)
//   Item(pos), Key(pos) ....... O(1)
//   Item(key), Find, Exists ... O(1) average (hash of the folded key, no allocation)
//   PositionOf(key) ........... O(1) average after the first call following an insert
//                               or removal in the middle (then one O(n) renumbering)
//   Remove(pos) / Remove(key) . O(n) pointer shift (O(1) for the last item)
//   Iteration in position order.
// Item addresses are stable: a T& stays valid until that item is removed.
//
// A mirror (Mirror) shows the items of another collection, its source, without a copy
// of its own: a second order of the same items that is, for now, the same order. The
// two part before either changes or hands out an item that may change (its non-const
// members, iteration included): the mirror then takes a copy of its own, and the
// source keeps its items where they are. A source cleared, replaced or destroyed hands
// its items over to the mirror instead. Only the items a mirror hands out before the
// two part are the source's.
//
// Errors (kz::AppError): 457 duplicate key, 5 missing key or bad before/after position,
// 9 position out of range.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/AppError.h"
#include "core/PagePool.h"

namespace kz {

namespace detail {
inline char FoldAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

struct FoldedHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept {
    // FNV-1a over the folded bytes.
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
      h ^= static_cast<unsigned char>(FoldAscii(c));
      h *= 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
  }
};

}  // namespace detail

// True when two keys are the same key for a Collection.
inline bool KeysEqual(std::string_view a, std::string_view b) noexcept { return detail::FoldedEqual{}(a, b); }

namespace detail {
// A key in 12 bytes: up to 10 bytes in place (their count in the last byte), a longer
// one in a block of its own (its length, 4 bytes, then its bytes; the block's address
// in place, the last byte kLong). Keys such as "12k", the common case, take no
// allocation and well under half the room of a std::string.
class CompactKey {
 public:
  explicit CompactKey(std::string_view k) {
    if (k.size() <= kInlineMost) {
      if (!k.empty()) std::memcpy(bytes_, k.data(), k.size());
      bytes_[kLong] = static_cast<unsigned char>(k.size());
      return;
    }
    if (k.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("key too long");
    char* block = new char[4 + k.size()];
    const uint32_t n = static_cast<uint32_t>(k.size());
    std::memcpy(block, &n, 4);
    std::memcpy(block + 4, k.data(), k.size());
    std::memcpy(bytes_, &block, sizeof block);
    bytes_[kLong] = kLong;
  }
  CompactKey(const CompactKey&) = delete;
  CompactKey& operator=(const CompactKey&) = delete;
  ~CompactKey() {
    if (bytes_[kLong] == kLong) delete[] Long();
  }
  std::string_view view() const noexcept {
    if (bytes_[kLong] != kLong) return std::string_view(reinterpret_cast<const char*>(bytes_), bytes_[kLong]);
    const char* block = Long();
    uint32_t n;
    std::memcpy(&n, block, 4);
    return std::string_view(block + 4, n);
  }
  bool empty() const noexcept { return bytes_[kLong] == 0; }

 private:
  static constexpr unsigned char kLong = 11;
  static constexpr size_t kInlineMost = 10;
  char* Long() const noexcept {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  unsigned char bytes_[12];
};
static_assert(sizeof(CompactKey) == 12 && alignof(CompactKey) == 1);
}  // namespace detail

// Key tables: a table's slots are at least 16, and from a small page of slots (4 KiB)
// on, whole pages of them (the rest of a page touched would be resident all the same).
inline constexpr size_t kKeySlotBytes = 8;
constexpr size_t KeyTableSlots(size_t least) noexcept {
  constexpr size_t kPageSlots = 4096 / kKeySlotBytes;
  if (least <= 16) return 16;
  return least < kPageSlots ? least : (least + kPageSlots - 1) / kPageSlots * kPageSlots;
}
// The slots of a key table that holds `keys` keys: the fewest that keep it at most three
// quarters full. A table made for a known count (a collection made at once, or
// reserved) is just this large: its memory is taken once, not grown to it by doubling.
constexpr size_t KeyTableSizeFor(size_t keys) noexcept {
  return KeyTableSlots(keys / 3 * 4 + (keys % 3 * 4 + 2) / 3);  // keys * 4 / 3, rounded up
}
// The slots of a key table of `size` slots grown for `keys` keys, one Add at a time: at
// least twice as many, so that adding n keys moves the table O(log n) times.
constexpr size_t KeyTableGrowth(size_t size, size_t keys) noexcept {
  return std::max(KeyTableSlots(size * 2), KeyTableSizeFor(keys));
}

template <class T>
class Collection {
  // A node's place in the blocks, its id, is told by its address (IdOf): a node of an
  // item held by a shared pointer, the common case, takes 32 bytes.
  struct Node {
    T item;
    detail::CompactKey key;
    uint32_t index;  // 0-based position, valid when < validUpTo_
    template <class U>
    Node(U&& i, std::string_view k) : item(std::forward<U>(i)), key(k), index(0) {}
  };
  // Nodes are made in blocks, so that adding an item costs no allocation of its own. A
  // collection made at once (AssignAll) holds its first nodes in one block of just their
  // number (ids below bulkCount_); after those, block b holds kFirstBlock << b nodes (ids
  // from bulkCount_ + kFirstBlock * (2^b - 1) on). A removed node's place is reused.
  static constexpr uint32_t kFirstShift = 3;
  static constexpr size_t kFirstBlock = size_t{1} << kFirstShift;
  struct alignas(Node) NodeStorage {
    unsigned char bytes[sizeof(Node)];
  };
  // One entry of the key table: the node's id + 1 (0: free) and the folded key's hash.
  struct Slot {
    uint32_t node;
    uint32_t hash;
  };
  static_assert(sizeof(Slot) == kKeySlotBytes);

 public:
  Collection() = default;
  Collection(const Collection& o) { CopyFrom(o); }
  Collection& operator=(const Collection& o) {
    if (this != &o) {
      Clear();
      CopyFrom(o);
    }
    return *this;
  }
  Collection(Collection&& o) noexcept {
    Steal(o);
    TakeLinks(o);
  }
  Collection& operator=(Collection&& o) noexcept {
    if (this != &o) {
      Clear();
      Steal(o);
      TakeLinks(o);
    }
    return *this;
  }
  ~Collection() { Clear(); }

  // From now on shows the items of `source` in its order, under its keys, without a
  // copy (see above); what this collection held is let go of. A source that is itself a
  // mirror, or has a mirror, parts from it first.
  void Mirror(Collection& source) {
    if (&source == this || source.mirror_ == this) return;
    source.Separate();
    Clear();
    mirrorOf_ = &source;
    source.mirror_ = this;
  }
  // Whether this collection shows another's items (a mirror not parted yet).
  bool Mirrors() const noexcept { return mirrorOf_ != nullptr; }

  int32_t Count() const noexcept { return static_cast<int32_t>(Shown().Size()); }
  bool Empty() const noexcept { return Shown().Size() == 0; }

  // Adds an item, optionally keyed, at the end or before/after a 1-based position
  // (give at most one of before/after). Returns the new item.
  template <class U>
  T& Add(U&& item, std::string_view key = {}, int32_t before = 0, int32_t after = 0) {
    Separate();
    ListNodes();
    size_t n = nodes_.size();
    size_t at = n;
    if (before != 0 && after != 0) throw AppError(kErrInvalidArgument, "Collection.Add");
    if (before != 0) {
      if (before < 1 || static_cast<size_t>(before) > n) throw AppError(kErrInvalidArgument, "Collection.Add");
      at = static_cast<size_t>(before) - 1;
    } else if (after != 0) {
      if (after < 1 || static_cast<size_t>(after) > n) throw AppError(kErrInvalidArgument, "Collection.Add");
      at = static_cast<size_t>(after);
    }
    // Items keyed by their numbers stay so when the next one is added at the end.
    if (numbered_ && (at != n || !IsNumberKey(key, n + 1))) Unnumber();
    // One look-up: it finds a duplicate or the free slot the new key takes.
    size_t slot = 0;
    uint32_t hash = 0;
    if (!key.empty() && !numbered_) {
      if (NeedsGrowth(keyed_ + 1)) Rehash(KeyTableGrowth(slots_.size(), keyed_ + 1));
      hash = HashOf(key);
      slot = Probe(key, hash);
      if (slots_[slot].node != 0) throw AppError(kErrDuplicateKey, "Collection.Add");
    }
    if (nodes_.size() == nodes_.capacity()) nodes_.reserve(std::max<size_t>(16, nodes_.size() * 2));
    uint32_t id;
    Node* raw = MakeNode(std::forward<U>(item), key, id);
    raw->index = static_cast<uint32_t>(at);
    if (numbered_ && !key.empty()) ++keyed_;  // the next number (see above)
    // Cannot throw: the room is reserved above.
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(at), raw);
    if (!key.empty() && !numbered_) {
      slots_[slot] = Slot{id + 1, hash};
      ++keyed_;
    }
    if (at == n) {
      if (validUpTo_ == n) validUpTo_ = n + 1;
    } else if (validUpTo_ > at) {
      validUpTo_ = at;
    }
    return raw->item;
  }

  // Item at a 1-based position (AppError 9 when out of range).
  T& Item(int32_t pos) {
    Separate();
    return NodeAt(pos, "Collection.Item").item;
  }
  const T& Item(int32_t pos) const { return const_cast<Collection&>(Shown()).NodeAt(pos, "Collection.Item").item; }
  // Item with a key (AppError 5 when missing).
  T& Item(std::string_view key) {
    T* p = Find(key);
    if (!p) throw AppError(kErrInvalidArgument, "Collection.Item");
    return *p;
  }
  const T& Item(std::string_view key) const {
    const T* p = Find(key);
    if (!p) throw AppError(kErrInvalidArgument, "Collection.Item");
    return *p;
  }
  T& Item(const char* key) { return Item(std::string_view(key)); }
  const T& Item(const char* key) const { return Item(std::string_view(key)); }
  T& Item(const std::string& key) { return Item(std::string_view(key)); }
  const T& Item(const std::string& key) const { return Item(std::string_view(key)); }

  // Item with a key, or null.
  T* Find(std::string_view key) {
    Separate();
    Node* node = Lookup(key);
    return node ? &node->item : nullptr;
  }
  const T* Find(std::string_view key) const noexcept {
    Node* node = Shown().Lookup(key);
    return node ? &node->item : nullptr;
  }
  bool Exists(std::string_view key) const noexcept { return Find(key) != nullptr; }

  // The key of the item at a position ("" when it has none).
  std::string_view Key(int32_t pos) const {
    return const_cast<Collection&>(Shown()).NodeAt(pos, "Collection.Key").key.view();
  }
  // 1-based position of the item with a key, 0 when missing.
  int32_t PositionOf(std::string_view key) const {
    const Collection& shown = Shown();
    Node* node = shown.Lookup(key);
    if (!node) return 0;
    return static_cast<int32_t>(shown.IndexOf(node)) + 1;
  }

  void Remove(int32_t pos) {
    Separate();
    NodeAt(pos, "Collection.Remove");
    EraseAt(static_cast<size_t>(pos) - 1);
  }
  void Remove(std::string_view key) {
    Separate();
    Node* node = Lookup(key);
    if (!node) throw AppError(kErrInvalidArgument, "Collection.Remove");
    EraseAt(IndexOf(node));
  }
  void Remove(const char* key) { Remove(std::string_view(key)); }
  void Remove(const std::string& key) { Remove(std::string_view(key)); }

  void Clear() noexcept {
    // A source's items go to its mirror; a mirror holds none of its own.
    if (mirror_) {
      Collection* mirror = mirror_;
      Unlink();
      mirror->Steal(*this);
    }
    Unlink();
    if (madeOrder_)
      for (size_t i = 0; i < made_; ++i) std::launder(reinterpret_cast<Node*>(bulk_[i].bytes))->~Node();
    madeOrder_ = false;
    numbered_ = 0;
    for (Node* node : nodes_) node->~Node();
    nodes_.clear();
    slots_.clear();
    blocks_.clear();
    bulk_.reset();
    bulkCount_ = 0;
    free_.clear();
    made_ = 0;
    keyed_ = 0;
    validUpTo_ = 0;
  }
  void Reserve(size_t n) {
    Separate();
    Unnumber();
    ListNodes();
    nodes_.reserve(n);
    MakeBulk(n);
    if (NeedsGrowth(n)) Rehash(KeyTableSizeFor(n));
  }

  // Replaces every item by n items made in position order: make(i) gives item i and
  // its key (a pair of an item and a std::string_view; the key is copied at once, an
  // empty one means no key). The same collection as Clear() and n Adds at the end,
  // made at once. AppError 457 for a key given twice; the collection is then as it was.
  template <class Make>
  void AssignAll(size_t n, Make&& make) {
    Collection fresh;
    fresh.MakeBulk(n);
    // Nodes in one block stand in the order made: no list of them is needed.
    fresh.madeOrder_ = fresh.bulkCount_ == n;
    if (!fresh.madeOrder_) fresh.nodes_.reserve(n);
    size_t keyed = 0;
    for (size_t i = 0; i < n; ++i) {
      auto made = make(i);
      uint32_t id;
      Node* node = fresh.MakeNode(std::move(made.first), std::string_view(made.second), id);
      node->index = static_cast<uint32_t>(i);
      if (!fresh.madeOrder_) fresh.nodes_.push_back(node);
      keyed += node->key.empty() ? 0 : 1;
    }
    fresh.validUpTo_ = n;
    if (keyed > 0) fresh.FillTable(keyed);
    *this = std::move(fresh);
  }

  // The same as AssignAll with the key of item i its position's number and `suffix`
  // ("<i + 1><suffix>", as "12k"; the suffix not a digit), made without a key table: a
  // key of that form is found from its number while the items stay so. make(i) gives
  // item i.
  template <class Make>
  void AssignNumbered(size_t n, char suffix, Make&& make) {
    if (suffix >= '0' && suffix <= '9') throw std::invalid_argument("Collection: a numbered key's suffix is a digit");
    Collection fresh;
    fresh.MakeBulk(n);
    fresh.madeOrder_ = fresh.bulkCount_ == n;
    if (!fresh.madeOrder_) fresh.nodes_.reserve(n);
    char key[24];
    for (size_t i = 0; i < n; ++i) {
      char* end = std::to_chars(key, key + sizeof key - 1, i + 1).ptr;
      *end++ = suffix;
      uint32_t id;
      Node* node = fresh.MakeNode(make(i), std::string_view(key, static_cast<size_t>(end - key)), id);
      node->index = static_cast<uint32_t>(i);
      if (!fresh.madeOrder_) fresh.nodes_.push_back(node);
    }
    fresh.validUpTo_ = n;
    fresh.keyed_ = n;
    fresh.numbered_ = n > 0 ? suffix : 0;
    *this = std::move(fresh);
  }

  // Iteration over the items in position order.
  template <bool Const>
  class Iter {
    const Collection* c_ = nullptr;
    size_t i_ = 0;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const T&, T&>;
    using pointer = std::conditional_t<Const, const T*, T*>;
    Iter() = default;
    Iter(const Collection* c, size_t i) : c_(c), i_(i) {}
    reference operator*() const { return c_->NodeAtIndex(i_)->item; }
    pointer operator->() const { return &c_->NodeAtIndex(i_)->item; }
    std::string_view key() const { return c_->NodeAtIndex(i_)->key.view(); }
    Iter& operator++() { ++i_; return *this; }
    Iter operator++(int) { Iter t = *this; ++i_; return t; }
    Iter& operator--() { --i_; return *this; }
    Iter operator--(int) { Iter t = *this; --i_; return t; }
    Iter& operator+=(difference_type d) { i_ += static_cast<size_t>(d); return *this; }
    Iter& operator-=(difference_type d) { i_ -= static_cast<size_t>(d); return *this; }
    Iter operator+(difference_type d) const { return Iter(c_, i_ + static_cast<size_t>(d)); }
    Iter operator-(difference_type d) const { return Iter(c_, i_ - static_cast<size_t>(d)); }
    difference_type operator-(const Iter& o) const { return static_cast<difference_type>(i_) - static_cast<difference_type>(o.i_); }
    reference operator[](difference_type d) const { return c_->NodeAtIndex(i_ + static_cast<size_t>(d))->item; }
    bool operator==(const Iter& o) const { return i_ == o.i_; }
    auto operator<=>(const Iter& o) const { return i_ <=> o.i_; }
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;
  iterator begin() {
    Separate();
    return iterator(this, 0);
  }
  iterator end() {
    Separate();
    return iterator(this, Size());
  }
  const_iterator begin() const { return const_iterator(&Shown(), 0); }
  const_iterator end() const { return const_iterator(&Shown(), Shown().Size()); }

 private:
  // The hash kept for a key: the folded FNV-1a value, mixed so that its high bits are
  // as good as its low ones (a key's home slot is taken from them, HomeOf).
  static uint32_t HashOf(std::string_view key) noexcept {
    uint64_t h = static_cast<uint64_t>(detail::FoldedHash{}(key));
    return static_cast<uint32_t>((h * 0x9E3779B97F4A7C15ull) >> 32);
  }
  // The table is kept at most three quarters full (see KeyTableSizeFor).
  bool NeedsGrowth(size_t keys) const noexcept { return keys * 4 > slots_.size() * 3; }
  // The slot a hash probes first in a table of `size` slots: the hash scaled to the
  // size, so that any size serves, and a table's slots are in the order of their hashes.
  static size_t HomeOf(uint32_t hash, size_t size) noexcept {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * size) >> 32);
  }
  // The slot after i in a table of `size` slots (the last wraps to the first).
  static size_t NextSlot(size_t i, size_t size) noexcept { return i + 1 == size ? 0 : i + 1; }

  // The storage of a node id past the bulk block: its block and the place in it.
  static std::pair<size_t, size_t> PlaceOf(size_t id) noexcept {
    size_t n = id + kFirstBlock;
    size_t block = static_cast<size_t>(std::bit_width(n)) - 1 - kFirstShift;
    return {block, n - (kFirstBlock << block)};
  }
  void* StorageOf(uint32_t id) const noexcept {
    if (id < bulkCount_) return bulk_[id].bytes;
    auto [block, at] = PlaceOf(size_t{id} - bulkCount_);
    return blocks_[block][at].bytes;
  }
  // Room for the first n nodes in one block, in a collection that has made none yet.
  void MakeBulk(size_t n) {
    if (n == 0 || made_ != 0 || bulk_ || n > std::numeric_limits<uint32_t>::max()) return;
    const size_t bytes = n * sizeof(NodeStorage);
    bulk_ = BlockPtr(static_cast<NodeStorage*>(AllocateTable(bytes)), BlockFree{bytes});
    bulkCount_ = n;
  }
  Node* NodeById(uint32_t id) const noexcept { return std::launder(reinterpret_cast<Node*>(StorageOf(id))); }
  // The number of items, and the node at a 0-based position.
  size_t Size() const noexcept { return madeOrder_ ? made_ : nodes_.size(); }
  Node* NodeAtIndex(size_t i) const noexcept { return madeOrder_ ? NodeById(static_cast<uint32_t>(i)) : nodes_[i]; }
  // Before the order changes: the list of the nodes in position order, made from the
  // order they were made in (nothing changes when it cannot be made).
  void ListNodes() {
    if (!madeOrder_) return;
    nodes_.reserve(made_);
    for (size_t i = 0; i < made_; ++i) nodes_.push_back(NodeById(static_cast<uint32_t>(i)));
    madeOrder_ = false;
  }
  // The id of a node of this collection's, from its address.
  uint32_t IdOf(const Node* node) const noexcept {
    const uintptr_t at = reinterpret_cast<uintptr_t>(node);
    const uintptr_t bulk = reinterpret_cast<uintptr_t>(bulk_.get());
    if (at - bulk < bulkCount_ * sizeof(NodeStorage)) return static_cast<uint32_t>((at - bulk) / sizeof(NodeStorage));
    size_t first = bulkCount_;
    for (size_t b = 0;; first += kFirstBlock << b, ++b) {
      const uintptr_t block = reinterpret_cast<uintptr_t>(blocks_[b].get());
      if (at - block < BlockBytes(b)) return static_cast<uint32_t>(first + (at - block) / sizeof(NodeStorage));
    }
  }

  // Whether `key` is the key that position `number` takes in a collection keyed by its
  // numbers, as it stands (the number without leading zeros, then the suffix): a copy
  // of the collection makes the same key.
  bool IsNumberKey(std::string_view key, size_t number) const noexcept {
    return key.size() >= 2 && key.back() == numbered_ && NumberOfKey(key) == number;
  }
  // The number a key of that form names (its suffix not looked at), 0 for another.
  static size_t NumberOfKey(std::string_view key) noexcept {
    const size_t digits = key.size() - 1;
    if (digits == 0 || digits > 19 || key[0] == '0') return 0;
    size_t number = 0;
    for (size_t i = 0; i < digits; ++i) {
      const unsigned d = static_cast<unsigned char>(key[i]) - '0';
      if (d > 9) return 0;
      number = number * 10 + d;
    }
    return number;
  }
  // Items no longer keyed by their numbers: their key table, made from their keys.
  void Unnumber() {
    if (!numbered_) return;
    FillTable(keyed_);  // every item is keyed; on failure the collection stays as it was
    numbered_ = 0;
  }

  // The slot holding a key, or the free slot where the probe for it ends.
  size_t Probe(std::string_view key, uint32_t hash) const noexcept {
    for (size_t i = HomeOf(hash, slots_.size());; i = NextSlot(i, slots_.size())) {
      const Slot& s = slots_[i];
      if (s.node == 0) return i;
      if (s.hash == hash && detail::FoldedEqual{}(NodeById(s.node - 1)->key.view(), key)) return i;
    }
  }

  Node* Lookup(std::string_view key) const noexcept {
    if (key.empty() || keyed_ == 0) return nullptr;
    if (numbered_) {
      if (key.size() < 2 || detail::FoldAscii(key.back()) != detail::FoldAscii(numbered_)) return nullptr;
      const size_t number = NumberOfKey(key);
      return number == 0 || number > Size() ? nullptr : NodeAtIndex(number - 1);
    }
    const Slot& s = slots_[Probe(key, HashOf(key))];
    return s.node == 0 ? nullptr : NodeById(s.node - 1);
  }

  void Rehash(size_t size) {
    std::vector<Slot, TableAllocator<Slot>> fresh(size, Slot{0, 0});
    for (const Slot& s : slots_) {
      if (s.node == 0) continue;
      size_t i = HomeOf(s.hash, size);
      while (fresh[i].node != 0) i = NextSlot(i, size);
      fresh[i] = s;
    }
    slots_ = std::move(fresh);
  }

  // Fills an empty key table, of just the size its keys need, with the keys of every
  // node. The entries go in by the part of the table they fall in (a counting sort on
  // the high bits of their hashes, which order their home slots), so the table is
  // written nearly in order rather than at random. Each key is hashed once: the entries
  // are first listed in node order at the table's start, which is cleared again before
  // they go in; the sorted list lives only while they do.
  void FillTable(size_t keyed) {
    const size_t size = KeyTableSizeFor(keyed);
    std::vector<Slot, TableAllocator<Slot>> table(size, Slot{0, 0});
    const int partBits = std::min(static_cast<int>(std::bit_width(size)) - 1, 12);
    const int shift = 32 - partBits;
    std::vector<uint32_t> starts((size_t{1} << partBits) + 1, 0);
    size_t listed = 0;
    auto list = [&](const Node* node, uint32_t id) {
      if (node->key.empty()) return;
      const uint32_t hash = HashOf(node->key.view());
      table[listed++] = Slot{id + 1, hash};
      ++starts[(hash >> shift) + 1];
    };
    if (madeOrder_) {
      // Node i is the block's i-th.
      for (size_t i = 0; i < made_; ++i) list(std::launder(reinterpret_cast<const Node*>(bulk_[i].bytes)), static_cast<uint32_t>(i));
    } else {
      for (const Node* node : nodes_) list(node, IdOf(node));
    }
    for (size_t p = 1; p < starts.size(); ++p) starts[p] += starts[p - 1];
    ScratchVector<Slot> ordered(keyed);
    for (size_t k = 0; k < keyed; ++k) ordered[starts[table[k].hash >> shift]++] = table[k];
    std::fill(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(keyed), Slot{0, 0});
    for (const Slot& s : ordered) {
      size_t i = HomeOf(s.hash, size);
      for (; table[i].node != 0; i = NextSlot(i, size)) {
        if (table[i].hash == s.hash && detail::FoldedEqual{}(NodeById(table[i].node - 1)->key.view(), NodeById(s.node - 1)->key.view()))
          throw AppError(kErrDuplicateKey, "Collection.Add");
      }
      table[i] = s;
    }
    slots_ = std::move(table);
    keyed_ = keyed;
  }

  // Empties slot i and moves up the entries after it that probed past it.
  void EraseSlot(size_t i) noexcept {
    for (size_t j = NextSlot(i, slots_.size()); slots_[j].node != 0; j = NextSlot(j, slots_.size())) {
      size_t home = HomeOf(slots_[j].hash, slots_.size());
      // The entry at j stays when its home lies cyclically in (i, j].
      bool stays = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{0, 0};
  }

  // A node made in a free place, or the next one; `id` its place.
  template <class U>
  Node* MakeNode(U&& item, std::string_view key, uint32_t& id) {
    bool reused = !free_.empty();
    if (reused) {
      id = free_.back();
    } else {
      if (made_ >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
      id = static_cast<uint32_t>(made_);
      if (id >= bulkCount_ && PlaceOf(size_t{id} - bulkCount_).first == blocks_.size())
        blocks_.push_back(BlockPtr(static_cast<NodeStorage*>(AllocateTable(BlockBytes(blocks_.size()))),
                                   BlockFree{BlockBytes(blocks_.size())}));
    }
    Node* node = ::new (StorageOf(id)) Node(std::forward<U>(item), key);
    if (reused)
      free_.pop_back();
    else
      ++made_;
    return node;
  }

  void FreeNode(Node* node) noexcept {
    const uint32_t id = IdOf(node);
    node->~Node();
    // free_ has room: its capacity is raised before a node is taken out of the list.
    free_.push_back(id);
  }

  Node& NodeAt(int32_t pos, const char* source) {
    if (pos < 1 || static_cast<size_t>(pos) > Size()) throw AppError(kErrSubscript, source);
    return *NodeAtIndex(static_cast<size_t>(pos) - 1);
  }

  size_t IndexOf(const Node* node) const {
    if (node->index < validUpTo_) return node->index;
    for (size_t i = validUpTo_; i < nodes_.size(); ++i) nodes_[i]->index = static_cast<uint32_t>(i);
    validUpTo_ = nodes_.size();
    return node->index;
  }

  void EraseAt(size_t i) {
    Unnumber();
    ListNodes();
    Node* node = nodes_[i];
    free_.reserve(free_.size() + 1);
    if (!node->key.empty()) {
      EraseSlot(Probe(node->key.view(), HashOf(node->key.view())));
      --keyed_;
    }
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
    FreeNode(node);
    if (validUpTo_ > i) validUpTo_ = i;
  }

  // This collection (holding nothing, no mirror) made the same as `o` shows.
  void CopyFrom(const Collection& o) {
    const Collection& from = o.Shown();
    if (from.numbered_) {
      AssignNumbered(from.Size(), from.numbered_, [&from](size_t i) -> const T& { return from.NodeAtIndex(i)->item; });
      return;
    }
    AssignAll(from.Size(), [&from](size_t i) {
      const Node* n = from.NodeAtIndex(i);
      return std::pair<const T&, std::string_view>(n->item, n->key.view());
    });
  }

  // What this collection shows: its source's items while it is a mirror.
  const Collection& Shown() const noexcept { return mirrorOf_ ? *mirrorOf_ : *this; }
  // Before a change, or an item handed out that may change: a mirror and its source
  // part, the mirror taking a copy of its own (nothing changes when the copy fails).
  void Separate() {
    if (mirrorOf_) {
      Collection copy;
      copy.CopyFrom(*mirrorOf_);
      Unlink();
      Steal(copy);
    } else if (mirror_) {
      Collection copy;
      copy.CopyFrom(*this);
      Collection* mirror = mirror_;
      Unlink();
      mirror->Steal(copy);
    }
  }
  void Unlink() noexcept {
    if (mirrorOf_) mirrorOf_->mirror_ = nullptr;
    if (mirror_) mirror_->mirrorOf_ = nullptr;
    mirrorOf_ = mirror_ = nullptr;
  }
  // The links of a collection moved from into this one (which has none).
  void TakeLinks(Collection& o) noexcept {
    mirrorOf_ = o.mirrorOf_;
    mirror_ = o.mirror_;
    o.mirrorOf_ = o.mirror_ = nullptr;
    if (mirrorOf_) mirrorOf_->mirror_ = this;
    if (mirror_) mirror_->mirrorOf_ = this;
  }

  void Steal(Collection& o) noexcept {
    nodes_ = std::move(o.nodes_);
    madeOrder_ = o.madeOrder_;
    numbered_ = o.numbered_;
    slots_ = std::move(o.slots_);
    blocks_ = std::move(o.blocks_);
    bulk_ = std::move(o.bulk_);
    bulkCount_ = o.bulkCount_;
    free_ = std::move(o.free_);
    made_ = o.made_;
    keyed_ = o.keyed_;
    validUpTo_ = o.validUpTo_;
    o.nodes_.clear();
    o.madeOrder_ = false;
    o.numbered_ = 0;
    o.slots_.clear();
    o.blocks_.clear();
    o.bulk_.reset();
    o.bulkCount_ = 0;
    o.free_.clear();
    o.made_ = 0;
    o.keyed_ = 0;
    o.validUpTo_ = 0;
  }

  static size_t BlockBytes(size_t block) noexcept { return (kFirstBlock << block) * sizeof(NodeStorage); }
  struct BlockFree {
    size_t bytes;
    void operator()(NodeStorage* p) const noexcept { FreeTable(p, bytes); }
  };
  using BlockPtr = std::unique_ptr<NodeStorage[], BlockFree>;

  std::vector<Node*, TableAllocator<Node*>> nodes_;  // position order (empty while madeOrder_)
  bool madeOrder_ = false;  // the nodes stand in the order made, ids 0 to made_ - 1, none freed
  char numbered_ = 0;       // the suffix of keys that are the items' numbers (no table; 0: none)
  std::vector<Slot, TableAllocator<Slot>> slots_;    // key table (size 0 or KeyTableSizeFor a count)
  std::vector<BlockPtr> blocks_;
  BlockPtr bulk_{nullptr, BlockFree{0}};              // the first bulkCount_ nodes (AssignAll)
  size_t bulkCount_ = 0;
  std::vector<uint32_t> free_;                        // ids of removed nodes, for reuse
  size_t made_ = 0;                                   // nodes ever placed in the blocks
  size_t keyed_ = 0;                                  // items with a key
  mutable size_t validUpTo_ = 0;  // nodes_[0..validUpTo_) carry their current index
  Collection* mirrorOf_ = nullptr;  // the source this collection shows (it holds nothing)
  Collection* mirror_ = nullptr;    // the mirror showing this collection's items
};

}  // namespace kz
