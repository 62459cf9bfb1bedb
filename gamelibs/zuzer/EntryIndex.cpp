#include "EntryIndex.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if KZ_CATALOG_WIDE_LINES
#include <immintrin.h>
#endif

#include "ShareWork.h"
#include "Wildcard.h"
#include "rudu/PathResolver.h"

namespace zuzer {

using rudu::EqualNoCase;
using rudu::FoldCase;
using rudu::HashNoCase;

namespace {

// Orders as the case-folded texts compare (bytes as unsigned values).
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(FoldCase(a[i]));
    const auto y = static_cast<unsigned char>(FoldCase(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

EntryIndex::EntryIndex(std::vector<std::string> filters) : filters_(std::move(filters)) {
  for (const std::string& f : filters_) {
    const size_t wild = f.find_first_of("*?");
    const bool prefix = wild != std::string::npos && f.find_first_not_of('*', wild) == std::string::npos;
    prefixLength_.push_back(prefix ? wild : std::string::npos);
  }
  folders_.emplace_back();  // the root
  folderIds_.emplace(std::string(), 0);
}

bool EntryIndex::Passes(std::string_view path) const {
  if (filters_.empty()) return true;
  for (const std::string& f : filters_)
    if (Wildcard::Match(f, path)) return true;
  return false;
}

bool EntryIndex::CouldEnter(std::string_view folderPrefix) const {
  if (filters_.empty()) return true;
  for (const std::string& f : filters_)
    if (Wildcard::CouldMatchWithPrefix(f, folderPrefix)) return true;
  return false;
}

// What the filters say about the files directly in a folder: all of them pass, none
// does, or each must be tried. A filter that is a text and a final "*" decides a
// folder whose path (with its "\") is at least as long as the text.
EntryIndex::FilterResult EntryIndex::FilterFolder(std::string_view folder) const {
  if (filters_.empty()) return kAll;
  std::string prefix(folder);
  if (!prefix.empty()) prefix += '\\';
  bool each = false;
  for (size_t k = 0; k < filters_.size(); ++k) {
    if (!Wildcard::CouldMatchWithPrefix(filters_[k], prefix)) continue;
    if (prefixLength_[k] <= prefix.size()) return kAll;
    each = true;
  }
  return each ? kEach : kNoneOf;
}

EntryIndex::Ref EntryIndex::At(uint32_t id) const {
  const uint32_t layer = static_cast<uint32_t>(std::upper_bound(bases_.begin(), bases_.end(), id) - bases_.begin() - 1);
  const Layer& l = *layers_[layer];
  return Ref{&l, layer, l.items + (id - l.base)};
}

long EntryIndex::FindStem(std::string_view stemPath, uint64_t hash) const {
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  const uint64_t high = hash & 0xffffffff00000000ULL;
  for (size_t s = Home(hash); slots_[s] != kEmpty; s = (s + 1) & mask) {
    if ((slots_[s] & 0xffffffff00000000ULL) != high) continue;
    const Ref r = At(SlotEntry(slots_[s]));
    if (r.item->stemHash == hash && r.item->stemEnd == stemPath.size() &&
        EqualNoCase(r.Path().substr(0, r.item->stemEnd), stemPath))
      return static_cast<long>(s);
  }
  return -1;
}

void EntryIndex::Reserve(size_t more) {
  // At most five slots of eight taken: probes stay short (a slot is eight bytes, so a
  // probe of a few slots reads one cache line), and a large table takes half the memory
  // it would at half full.
  size_t size = slots_.empty() ? 1024 : slots_.size();
  while ((usedSlots_ + more) * 8 > size * 5) size *= 2;
  if (size != slots_.size()) Rehash(size);
}

void EntryIndex::Rehash(size_t size) {
  ++tableSizings_;
  // A first table is left as its memory was, taken again where a table was let go of
  // (its pages are in place): IndexAdded clears it range by range as it places the
  // slots. A larger one takes the old one's slots here, in fresh zeros.
  const bool first = slots_.empty();
  SlotTable old(size, first ? rudu::PageBlock::kAnyBytes : rudu::PageBlock::kZeros);
  old.swap(slots_);
  tableClear_ = !first;
  homeShift_ = static_cast<unsigned>(64 - __builtin_ctzll(size));
  const size_t mask = slots_.size() - 1;
  for (uint64_t slot : old) {
    if (slot == kEmpty) continue;
    size_t s = Home(slot);  // the slot holds the bits that place it: no entry is read
    while (slots_[s] != kEmpty) s = (s + 1) & mask;
    slots_[s] = slot;
  }
}

namespace {

// The end of a quick look at the four places from a slot's home (`empty` and `same` a bit
// for each place: empty, or taken by a slot of the same upper half): the slot goes to the
// first empty place when no slot of its upper half stands before it; false, placing
// nothing, when one does (the probe decides then).
__attribute__((always_inline)) inline bool TakeFirstEmpty(uint64_t* at, uint64_t slot, unsigned empty, unsigned same,
                                                          size_t& used) {
  if (empty == 0) return false;
  const unsigned first = static_cast<unsigned>(__builtin_ctz(empty));
  if ((same & ((1u << first) - 1)) != 0) return false;
  at[first] = slot;
  ++used;
  return true;
}

}  // namespace

// Probe, counting a slot that took an empty place; false when it reached `stop`.
__attribute__((always_inline)) inline bool EntryIndex::ProbeCounted(const TableView& t, uint64_t slot, size_t stop,
                                                                    size_t& used) {
  const int placed = Probe(t, slot, stop);
  used += placed > 0;
  return placed >= 0;
}

// Places an item's slot (made by GatherLayer, which set the item's lists): a later
// item of a stem path already placed goes first in its chain and hides the live item
// of the same path. A probe that reaches `stop` places nothing: the items of a stem
// path share a part of the table, so a later item of the same path stops there too.
__attribute__((always_inline)) inline bool EntryIndex::Place(const TableView& t, uint64_t slot, size_t stop, size_t quickLast,
                                                             size_t& used) {
#if defined(__SSE2__)
  const uint64_t high = slot & 0xffffffff00000000ULL;
  const size_t s = t.Home(slot);
  // Most slots go to the first empty slot of the four from their home on (at most
  // five slots of eight are taken: four taken in a row are rare), with none
  // of the same upper half before it: found without a branch on each slot (whether a
  // slot is taken is a coin's throw at this load, and each wrong guess costs the
  // processor its pipeline). Anything else is left to the probe below.
  if (s <= quickLast) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_set1_epi64x(static_cast<long long>(high));
    const uint64_t* const at = t.slots + s;
    unsigned empty = 0, same = 0;
    for (int k = 0; k < 2; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2 * k));
      __m128i z = _mm_cmpeq_epi32(v, zero);
      z = _mm_and_si128(z, _mm_shuffle_epi32(z, _MM_SHUFFLE(2, 3, 0, 1)));  // both halves zero
      // The sign of each 64-bit lane is that of its upper half's comparison.
      empty |= static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(z))) << (2 * k);
      same |= static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(_mm_cmpeq_epi32(v, upper)))) << (2 * k);
    }
    if (TakeFirstEmpty(t.slots + s, slot, empty, same, used)) return true;
  }
#endif
  return ProbeCounted(t, slot, stop, used);
}

#if KZ_CATALOG_WIDE_LINES
// Place with the four places from the home in one 32-byte block.
KZ_CATALOG_WIDE_TARGET inline bool EntryIndex::PlaceWide(const TableView& t, uint64_t slot, size_t stop,
                                                         size_t quickLast, size_t& used) {
  const size_t s = t.Home(slot);
  if (s <= quickLast) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.slots + s));
    const __m256i upper = _mm256_and_si256(v, _mm256_set1_epi64x(static_cast<long long>(0xffffffff00000000ULL)));
    const auto empty = static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(v, _mm256_setzero_si256()))));
    const auto same = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(
        _mm256_cmpeq_epi64(upper, _mm256_set1_epi64x(static_cast<long long>(slot & 0xffffffff00000000ULL))))));
    if (TakeFirstEmpty(t.slots + s, slot, empty, same, used)) return true;
  }
  return ProbeCounted(t, slot, stop, used);
}
#endif

namespace {

std::atomic<bool>& WidePlacing() {
#if KZ_CATALOG_WIDE_LINES
  static std::atomic<bool> wide{__builtin_cpu_supports("avx2") != 0};
#else
  static std::atomic<bool> wide{false};
#endif
  return wide;
}

}  // namespace

bool EntryIndex::PlaceSlotsWide(bool wanted) {
#if KZ_CATALOG_WIDE_LINES
  const bool can = __builtin_cpu_supports("avx2") != 0;
#else
  const bool can = false;
#endif
  WidePlacing().store(wanted && can);
  return wanted && can;
}

// Place's probe one slot after another, kept out of the placing loops (it holds more
// than the quick look needs in registers, and is seldom taken): 1 when the slot took
// an empty place, 0 when it went first in its stem path's chain, -1 when the probe
// reached `stop`. It is handed what the loops hold, which they then need not store
// for it after every slot.
__attribute__((noinline)) int EntryIndex::Probe(const TableView& t, uint64_t slot, size_t stop) {
  const uint32_t id = SlotEntry(slot);
  const uint64_t high = slot & 0xffffffff00000000ULL;
  const size_t mask = t.size - 1;
  size_t s = t.Home(slot);
  for (; t.slots[s] != kEmpty;) {
    if ((t.slots[s] & 0xffffffff00000000ULL) == high) {
      const uint32_t head = SlotEntry(t.slots[s]);
      const Ref r = At(head), n = At(id);
      const uint32_t stemEnd = n.item->stemEnd;
      if (r.item->stemHash == n.item->stemHash && r.item->stemEnd == stemEnd &&
          EqualNoCase(r.Path().substr(0, stemEnd), n.Path().substr(0, stemEnd))) {
        const std::string_view path = n.Path();
        for (uint32_t i = head; i != kNone; i = next_[i])
          if (folderOf_[i] != kNone && EqualNoCase(At(i).Path(), path)) {
            folderOf_[i] = kNone;
            break;
          }
        next_[id] = head;
        t.slots[s] = slot;
        return 0;
      }
    }
    s = (s + 1) & mask;
    if (s == stop) return -1;
  }
  t.slots[s] = slot;
  return 1;
}

uint32_t EntryIndex::FolderId(std::string_view path) {
  auto it = folderIds_.find(path);
  if (it != folderIds_.end()) return it->second;
  const size_t slash = path.rfind('\\');
  const uint32_t parent = FolderId(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
  const uint32_t id = static_cast<uint32_t>(folders_.size());
  folders_.emplace_back().parent = parent;
  folderIds_.emplace(std::string(path), id);
  return id;
}

// The first pass of indexing a layer, in the order of its items: each item's folder
// (kNone when the filters leave it out) and an empty chain, then the slots of the
// items that are indexed, sorted by the part of the table they go to.
void EntryIndex::GatherLayer(uint32_t layerId, const std::vector<uint8_t>& filter, SortedSlots& out) {
  Layer& layer = *layers_[layerId];
  const Item* items = layer.items;
  const size_t count = layer.count;
  const uint32_t* folderIds = layer.folderIds.data();
  Unset32* const next = next_.data() + layer.base;
  Unset32* const folderOf = folderOf_.data() + layer.base;
  bool all = layer.catalog != nullptr;
  for (size_t f = 0; all && f < filter.size(); ++f) all = filter[f] == kAll || !layer.catalog->FolderHoldsEntries(f);
  if (all) {
    // Every entry indexed: the catalog's own slots and folder list, without reading
    // the entries.
    const rudu::CatalogIndex& catalog = *layer.catalog;
    const uint32_t* folders = catalog.EntryFolders();
    for (size_t i = 0; i < count; ++i) {
      next[i] = kNone;
      folderOf[i] = folderIds[folders[i]];
    }
    out.base = layer.base;
    if (!count) return;  // no slots: every part stays empty, with nothing to point into
    out.slots = catalog.SlotPart(0);
    for (size_t b = 0; b < SortedSlots::kParts; ++b) {
      out.start[b] = static_cast<uint32_t>(catalog.SlotPart(b) - catalog.SlotPart(0));
      out.size[b] = static_cast<uint32_t>(catalog.SlotPartSize(b));
    }
    return;
  }
  uint32_t counts[SortedSlots::kParts] = {};
  const uint32_t* const itemFolders = layer.itemFolders;
  for (size_t i = 0; i < count; ++i) {
    const Item& e = items[i];
    const uint32_t folder = itemFolders[i];
    const uint8_t f = filter[folder];
    next[i] = kNone;
    if (f == kNoneOf || (f == kEach && !Passes(layer.Path(e)))) {
      folderOf[i] = kNone;
      continue;
    }
    folderOf[i] = folderIds[folder];
    ++counts[e.stemHash >> 56];
  }
  uint32_t at = 0;
  for (size_t b = 0; b < SortedSlots::kParts; ++b) {
    out.start[b] = at;
    out.size[b] = counts[b];
    at += counts[b];
  }
  out.block = rudu::PageBlock(size_t{at} * sizeof(uint64_t), rudu::PageBlock::kAnyBytes);
  uint64_t* const slots = reinterpret_cast<uint64_t*>(out.block.data());
  out.slots = slots;
  uint32_t fill[SortedSlots::kParts];
  std::memcpy(fill, out.start, sizeof fill);
  for (size_t i = 0; i < count; ++i) {
    if (folderOf[i] == kNone) continue;
    const uint64_t hash = items[i].stemHash;
    slots[fill[hash >> 56]++] = MakeSlot(hash, layer.base + static_cast<uint32_t>(i));
  }
}

void EntryIndex::PlaceParts(size_t first, size_t end, const std::vector<SortedSlots>& sorted,
                            std::vector<uint64_t>& deferred, size_t& used) {
#if KZ_CATALOG_WIDE_LINES
  if (WidePlacing().load(std::memory_order_relaxed)) {
    PlacePartsWide(first, end, sorted, deferred, used);
    return;
  }
#endif
  PlacePartsWith<false>(first, end, sorted, deferred, used);
}

#if KZ_CATALOG_WIDE_LINES
// PlaceParts placing with PlaceWide (taken into the loop here, where the instructions it
// needs are allowed).
KZ_CATALOG_WIDE_TARGET __attribute__((flatten)) void EntryIndex::PlacePartsWide(size_t first, size_t end,
                                                                                const std::vector<SortedSlots>& sorted,
                                                                                std::vector<uint64_t>& deferred,
                                                                                size_t& used) {
  PlacePartsWith<true>(first, end, sorted, deferred, used);
}
#endif

// PlaceParts' loop, inlined into each of the two ways of placing (and so compiled for
// the instructions of each).
template <bool kWide>
__attribute__((always_inline)) inline void EntryIndex::PlacePartsWith(size_t first, size_t end,
                                                                      const std::vector<SortedSlots>& sorted,
                                                                      std::vector<uint64_t>& deferred, size_t& used) {
  // The parts' range of the table ends where part `end` begins (the table's start
  // after the last part).
  const size_t stop = end == SortedSlots::kParts && first == 0
                          ? kNoStop
                          : (end << (64 - homeShift_ - 8)) & (slots_.size() - 1);
  constexpr size_t kAhead = 16;  // a slot's place is fetched while the ones before it are placed
  // The table's range for each part: the next part's lines are fetched while this one
  // is placed (the parts' runs of each layer are short, so fetching slots ahead within
  // a run would leave most first touches of the table waiting on memory).
  const TableView t{slots_.data(), slots_.size(), homeShift_};
  // The four slots from a home up to this one lie in the range (every part has at least four).
  const size_t quickLast = (end == SortedSlots::kParts ? t.size : stop) - 4;
  const size_t partSlots = t.size / SortedSlots::kParts;
  const size_t partShift = 64 - t.shift - 8;
  size_t placed = 0;
  for (size_t b = first; b < end; ++b) {
    if (b + 1 < end && partSlots >= 8) {
      const uint64_t* next = t.slots + ((b + 1) << partShift);
      for (size_t k = 0; k < partSlots; k += 8) __builtin_prefetch(next + k, 1);
    }
    for (const SortedSlots& layer : sorted) {
      const uint64_t* const part = layer.Part(b);
      const size_t n = layer.PartSize(b);
      const uint32_t base = layer.base;
      for (size_t j = 0; j < n; ++j) {
        if (j + kAhead < n) __builtin_prefetch(t.slots + t.Home(part[j + kAhead]), 1);
        const uint64_t slot = SortedSlots::Based(part[j], base);
        bool ok;
#if KZ_CATALOG_WIDE_LINES
        if constexpr (kWide)
          ok = PlaceWide(t, slot, stop, quickLast, placed);
        else
#endif
          ok = Place(t, slot, stop, quickLast, placed);
        if (!ok) deferred.push_back(slot);
      }
    }
  }
  used += placed;
}

void EntryIndex::AddCatalog(std::shared_ptr<const rudu::CatalogIndex> catalog) {
  auto layer = std::make_unique<Layer>();
  layer->catalog = std::move(catalog);
  layer->root = layer->catalog->CatalogPath();
  layer->count = layer->catalog->Count();
  layer->items = layer->count ? &layer->catalog->At(0) : nullptr;
  layer->itemFolders = layer->catalog->EntryFolders();
  layer->text = layer->catalog->Text().data();
  layer->base = static_cast<uint32_t>(items_);
  items_ += layer->count;
  bases_.push_back(layer->base);
  layers_.push_back(std::move(layer));
}

std::string EntryIndex::RealFolderPath(std::string_view folder, uint32_t layer) const {
  const Layer& l = *layers_[layer];
  if (l.disk) {
    std::string out = l.root;
    if (!folder.empty()) {
      if (out != "/") out += '/';
      for (char c : folder) out += c == '\\' ? '/' : c;
    }
    return out;
  }
  return l.root + "::" + std::string(folder);
}

// Marks a folder (spelt as in `path`) and its parents as holding live files of a
// layer: the first spelling names it, the disk or the highest catalog gives its path.
void EntryIndex::Touch(uint32_t id, std::string_view path, uint32_t layer) {
  const int64_t rank = layers_[layer]->disk ? (int64_t{1} << 40) : layer;
  if (id == 0) return;
  if (folders_[id].seen && folders_[id].rank >= rank) return;
  // The parent first: a folder's rank never passes its parent's.
  const size_t slash = path.rfind('\\');
  const uint32_t parent = folders_[id].parent;
  Touch(parent, slash == std::string_view::npos ? std::string_view() : path.substr(0, slash), layer);
  Folder& f = folders_[id];
  if (!f.seen) {
    f.seen = true;
    f.path.assign(path);
    folders_[parent].subfolders.emplace_back(slash == std::string_view::npos ? path : path.substr(slash + 1));
  }
  if (rank > f.rank) {
    f.rank = rank;
    f.real = RealFolderPath(f.path, layer);
  }
}

void EntryIndex::IndexAdded() {
  // Index the new layers, with room for all of them at once.
  size_t pending = 0;
  for (const auto& l : layers_)
    if (!l->indexed) pending += l->count;
  if (pending == 0) return;
  // A walk StartDisk began adds its layer after these: the table is sized for it too
  // (growing it later would move every entry placed now). Its count when it is done,
  // else room for a quarter more.
  const size_t walk = WalkRoom(pending);
  if (next_.capacity() < items_ + walk) {
    next_.reserve(items_ + walk);
    folderOf_.reserve(items_ + walk);
  }
  // Left unset here: indexing a layer sets both for each of its items.
  next_.resize(items_);
  folderOf_.resize(items_);
  Reserve(pending + walk);
  // The layers' folders in the index, and what the filters say of each, in the order
  // of the layers (a folder is made on its first use).
  std::vector<uint32_t> fresh;
  std::vector<std::vector<uint8_t>> filters;
  for (uint32_t k = 0; k < layers_.size(); ++k) {
    Layer& layer = *layers_[k];
    if (layer.indexed) continue;
    layer.indexed = true;
    fresh.push_back(k);
    const size_t folderCount = layer.FolderCount();
    std::vector<uint8_t>& filter = filters.emplace_back(folderCount);
    layer.folderIds.assign(folderCount, kNone);
    for (size_t f = 0; f < folderCount; ++f) {
      filter[f] = FilterFolder(layer.FolderPath(f));
      if (filter[f] != kNoneOf) layer.folderIds[f] = FolderId(layer.FolderPath(f));
    }
  }
  // Two passes: each layer's items sorted by the part of the table their slots go to
  // (the layers at once), then the parts one after the other, several ranges of them
  // at once when there are many items. The items of a stem path share a part and keep
  // their order in it.
  constexpr size_t kManyItems = size_t{1} << 15;
  const size_t helpers = pending >= kManyItems ? HelperThreads(3) : 0;
  // A first table holds whatever its memory held: each range of it is cleared just
  // before its slots are placed, by the thread that places them, which then finds the
  // range's lines at hand (fresh pages from the system would each cost a fault and a
  // clearing pass of their own, and placing would fetch them again).
  const bool clear = !tableClear_;
  tableClear_ = true;
  try {
    std::vector<SortedSlots> sorted(fresh.size());
    ShareWork(fresh.size(), helpers, [&](size_t k) { GatherLayer(fresh[k], filters[k], sorted[k]); });
    if (helpers == 0 && !clear) {
      std::vector<uint64_t> none;
      PlaceParts(0, SortedSlots::kParts, sorted, none, usedSlots_);
      return;
    }
    constexpr size_t kRanges = 16;
    constexpr size_t kWidth = SortedSlots::kParts / kRanges;
    const size_t partShift = 64 - homeShift_ - 8;
    std::vector<std::vector<uint64_t>> deferred(kRanges);
    std::vector<size_t> used(kRanges);
    ShareWork(kRanges, helpers, [&](size_t r) {
      if (clear) {
        const size_t from = (r * kWidth) << partShift, to = ((r + 1) * kWidth) << partShift;
        std::memset(slots_.data() + from, 0, (to - from) * sizeof(uint64_t));
      }
      PlaceParts(r * kWidth, (r + 1) * kWidth, sorted, deferred[r], used[r]);
    });
    for (size_t r = 0; r < kRanges; ++r) {
      usedSlots_ += used[r];
      {
      const TableView t{slots_.data(), slots_.size(), homeShift_};
      for (uint64_t slot : deferred[r]) Place(t, slot, kNoStop, t.size - 4, usedSlots_);
    }
    }
  } catch (...) {
    // Never a table of left-over bytes for a find to read.
    if (clear) std::memset(slots_.data(), 0, slots_.size() * sizeof(uint64_t));
    throw;
  }
}

void EntryIndex::Finish() {
  IndexAdded();
  std::lock_guard<std::mutex> g(foldersLock_);
  folderLayers_ = layers_.size();
  foldersMade_.store(false, std::memory_order_release);
}

void EntryIndex::BuildFolders() const {
  if (foldersMade_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(foldersLock_);
  if (foldersMade_.load(std::memory_order_relaxed)) return;
  // What a find reads of the folders is made here, once, under the lock.
  const_cast<EntryIndex*>(this)->MakeFolders();
  foldersMade_.store(true, std::memory_order_release);
}

void EntryIndex::MakeFolders() {
  // The folders, from the live files in the order of the layers.
  for (Folder& f : folders_) {
    f.seen = false;
    f.rank = -1;
    f.path.clear();
    f.real.clear();
    f.files.clear();
    f.subfolders.clear();
  }
  folders_[0].seen = true;
  liveFiles_ = 0;
  // Each layer's live files by folder (several layers at once when there are many
  // files): a count and the first file of each folder, then the files into the place
  // of the layer in each folder's list, which the counts size once.
  const size_t layerCount = folderLayers_, folderCount = folders_.size();
  std::vector<uint32_t> counts(layerCount * folderCount, 0), first(layerCount * folderCount, kNone);
  constexpr size_t kManyItems = size_t{1} << 15;
  const size_t helpers = items_ >= kManyItems ? HelperThreads(3) : 0;
  ShareWork(layerCount, helpers, [&](size_t k) {
    const Layer& layer = *layers_[k];
    const Unset32* folderOf = folderOf_.data() + layer.base;
    uint32_t* const count = counts.data() + k * folderCount;
    uint32_t* const firstOf = first.data() + k * folderCount;
    for (size_t i = 0; i < layer.count; ++i) {
      const uint32_t id = folderOf[i];
      if (id == kNone) continue;
      if (count[id]++ == 0) firstOf[id] = static_cast<uint32_t>(i);
    }
  });
  // counts becomes each layer's place in each folder's list.
  for (size_t id = 0; id < folderCount; ++id) {
    uint32_t at = 0;
    for (size_t k = 0; k < layerCount; ++k) {
      const uint32_t n = counts[k * folderCount + id];
      counts[k * folderCount + id] = at;
      at += n;
    }
    folders_[id].files.resize(at);
    liveFiles_ += at;
  }
  // A folder holds live files of a layer from the layer's first file in it on: in the
  // order of the layers and of those first files.
  std::vector<std::pair<uint32_t, uint32_t>> firsts;
  for (uint32_t k = 0; k < layerCount; ++k) {
    const Layer& layer = *layers_[k];
    firsts.clear();
    for (uint32_t id = 0; id < folderCount; ++id)
      if (first[k * folderCount + id] != kNone) firsts.emplace_back(first[k * folderCount + id], id);
    std::sort(firsts.begin(), firsts.end());
    for (const auto& [i, id] : firsts) {
      const Item& e = layer.items[i];
      Touch(id, layer.Path(e).substr(0, e.nameStart ? e.nameStart - 1 : 0), k);
    }
  }
  ShareWork(layerCount, helpers, [&](size_t k) {
    const Layer& layer = *layers_[k];
    const Unset32* folderOf = folderOf_.data() + layer.base;
    uint32_t* const at = counts.data() + k * folderCount;
    for (size_t i = 0; i < layer.count; ++i) {
      const uint32_t id = folderOf[i];
      if (id == kNone) continue;
      folders_[id].files[at[id]++] = layer.base + static_cast<uint32_t>(i);
    }
  });
}

void EntryIndex::Find(std::string_view folder, std::string_view mask, std::vector<FindRecord>& out) const {
  out.clear();
  BuildFolders();
  auto it = folderIds_.find(folder);
  if (it == folderIds_.end() || !folders_[it->second].seen) return;
  const Folder& f = folders_[it->second];
  // The folder and its "\\", and after it the mask: one text for both uses.
  std::string asStem;
  asStem.reserve(folder.size() + 1 + mask.size());
  asStem.append(folder);
  if (!folder.empty()) asStem += '\\';
  const size_t prefixLength = asStem.size();
  asStem.append(mask);
  std::vector<std::string_view> subs;
  std::vector<Ref> files;
  const bool wild = Wildcard::HasWildcards(mask);
  for (const std::string& s : f.subfolders)
    if (wild ? Wildcard::Match(mask, s) : EqualNoCase(mask, s)) subs.push_back(s);
  if (wild) {
    for (uint32_t i : f.files) {
      const Ref r = At(i);
      if (Wildcard::Match(mask, r.Name()) || Wildcard::Match(mask, r.Stem())) files.push_back(r);
    }
  } else {
    // Exact names: the entries whose stem is the mask, and those whose name is it.
    long s = FindStem(asStem, HashNoCase(asStem));
    if (s >= 0)
      for (uint32_t i = SlotEntry(slots_[s]); i != kNone; i = next_[i])
        if (folderOf_[i] != kNone) files.push_back(At(i));
    uint32_t ns = 0, se = 0;
    rudu::SplitInnerName(asStem, ns, se);
    if (se != asStem.size()) {
      std::string_view stem = std::string_view(asStem).substr(0, se);
      s = FindStem(stem, HashNoCase(stem));
      if (s >= 0)
        for (uint32_t i = SlotEntry(slots_[s]); i != kNone; i = next_[i])
          if (folderOf_[i] != kNone && EqualNoCase(At(i).Path(), asStem)) files.push_back(At(i));
    }
  }
  std::sort(subs.begin(), subs.end(), [](std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; });
  std::sort(files.begin(), files.end(), [](const Ref& x, const Ref& y) {
    if (const int c = CompareNoCase(x.Stem(), y.Stem())) return c < 0;
    if (x.layerId != y.layerId) return x.layerId > y.layerId;  // the higher layer first
    return CompareNoCase(x.Name(), y.Name()) < 0;
  });
  out.reserve(subs.size() + files.size());
  for (std::string_view s : subs) {
    asStem.resize(prefixLength);
    asStem.append(s);
    auto sub = folderIds_.find(std::string_view(asStem));
    out.push_back(FindRecord{2, std::string(s), sub == folderIds_.end() ? std::string() : folders_[sub->second].real});
  }
  for (const Ref& r : files) out.push_back(FindRecord{1, std::string(r.Name()), RealFolderPath(r.Path(), r.layerId)});
}

}  // namespace zuzer
