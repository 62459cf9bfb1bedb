#include "CatalogIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <mutex>

#include "CatalogLinesImpl.h"
#include "ErrorStore.h"
#include "FdIo.h"
#include "PathResolver.h"

namespace rudu {

namespace {

// The whole file into a block of its own (the block is not cleared first: the read
// fills it).
bool ReadWhole(const std::string& path, PageBlock& out, size_t& size, std::string& why) {
  struct stat st;
  const char* special = nullptr;
  int fd = OpenRegularForReading(path.c_str(), special, &st);
  if (fd < 0) {
    why = special ? std::string("it is ") + special + ", not a file" : std::string(std::strerror(errno));
    return false;
  }
  if (st.st_size > 0x7fffffff) {
    why = "the file is too large";
    ::close(fd);
    return false;
  }
  try {
    out = PageBlock(static_cast<size_t>(st.st_size), PageBlock::kAnyBytes);
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read it";
    ::close(fd);
    return false;
  }
  const ssize_t got = ReadFully(fd, out.data(), static_cast<size_t>(st.st_size));
  if (got < 0) {
    why = std::strerror(errno);
    ::close(fd);
    return false;
  }
  size = static_cast<size_t>(got);
  ::close(fd);
  return true;
}

// The newlines of a text, and whether it holds a NUL byte: one pass over it.
size_t CountNewlines(const char* p, size_t n, bool& nul) {
  size_t lines = 0, i = 0;
  nul = false;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), newline = _mm_set1_epi8('\n');
  __m128i nuls = zero;
  while (n - i >= 16) {
    // Byte counters, added up before any of them can pass 255.
    const size_t steps = std::min<size_t>((n - i) / 16, 255);
    __m128i counts = zero;
    for (size_t k = 0; k < steps; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, newline));
      nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(v, zero));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    lines += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  nul = _mm_movemask_epi8(nuls) != 0;
#endif
  for (; i < n; ++i) {
    lines += p[i] == '\n';
    nul = nul || p[i] == 0;
  }
  return lines;
}

}  // namespace

bool CatalogIndex::Parse(std::string text, uint64_t dataSize, std::string& why) {
  try {
    text_ = PageBlock(text.size(), PageBlock::kAnyBytes);
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read it";
    return false;
  }
  std::memcpy(text_.data(), text.data(), text.size());
  textSize_ = text.size();
  return ParseText(dataSize, why);
}

// Room for the entries as the first lines promise: their count over their bytes, for
// the whole text (all of it is counted when it is short), with some to spare. Lines
// shorter further on take a larger block (GrowEntries).
namespace {
size_t EstimatedEntries(const char* text, size_t n) {
  constexpr size_t kSample = size_t{64} << 10;
  const size_t sample = std::min(n, kSample);
  bool nul = false;
  const size_t lines = CountNewlines(text, sample, nul) + 1;
  if (sample == n) return lines;
  const size_t estimate = static_cast<size_t>(static_cast<double>(lines) * static_cast<double>(n) / sample);
  return estimate + estimate / 16 + 64;
}
}  // namespace

size_t CatalogIndex::SlotPartRoom(size_t entries) {
  // Five standard deviations above the mean (about one catalog in ten thousand has a
  // part that outgrows it), and a few more for small counts.
  const double mean = static_cast<double>(entries) / kSlotParts;
  const auto room = static_cast<size_t>(mean + 5 * std::sqrt(mean)) + 4;
  return (room + 7) / 8 * 8;
}

void CatalogIndex::GrowEntryBlocks(size_t pos, Builder* b) {
  // What the lines read so far promise for the rest, with a quarter to spare.
  const double perByte = static_cast<double>(count_) / static_cast<double>(std::max<size_t>(pos, 1));
  const size_t rest = static_cast<size_t>(perByte * static_cast<double>(textSize_ - std::min(pos, textSize_)));
  const size_t wanted = count_ + std::max(rest + rest / 4, count_ / 4) + 64;
  TakeEntryBlocks(wanted, b);
}

void CatalogIndex::TakeEntryBlocks(size_t wanted, Builder* builder) {
  const size_t room = SlotPartRoom(wanted);
  PageBlock entries(wanted * sizeof(Entry), PageBlock::kAnyBytes);
  PageBlock folders(wanted * sizeof(uint32_t), PageBlock::kAnyBytes);
  PageBlock slots(kSlotParts * room * sizeof(uint64_t), PageBlock::kAnyBytes);
  if (count_) {
    std::memcpy(entries.data(), entryBlock_.data(), count_ * sizeof(Entry));
    std::memcpy(folders.data(), folderBlock_.data(), count_ * sizeof(uint32_t));
  }
  if (builder) {
    const auto* from = reinterpret_cast<const uint64_t*>(slotBlock_.data());
    auto* to = reinterpret_cast<uint64_t*>(slots.data());
    uint32_t sizes[kSlotParts];
    for (size_t b = 0; b < kSlotParts; ++b) {
      // A part that reached its last place has outgrown its room, or may have.
      builder->outgrown |= builder->Full(b);
      sizes[b] = std::min<uint32_t>(builder->PartSize(b, from, partRoom_), static_cast<uint32_t>(room - 1));
      std::memcpy(to + b * room, from + b * partRoom_, sizes[b] * sizeof(uint64_t));
    }
    builder->PlaceParts(to, room, sizes);
  }
  entryBlock_ = std::move(entries);
  folderBlock_ = std::move(folders);
  slotBlock_ = std::move(slots);
  partRoom_ = room;
  capacity_ = wanted;
}

bool CatalogIndex::ParseText(uint64_t dataSize, std::string& why) {
  count_ = 0;
  capacity_ = 0;
  folders_.clear();
  slots_.clear();
  slotsMade_.store(false);
  std::memset(slotStart_, 0, sizeof slotStart_);
  std::memset(slotCount_, 0, sizeof slotCount_);
  slotBlock_ = PageBlock();
  partRoom_ = 0;
  dataName_.clear();
  dataSize_ = dataSize;
  total_ = 0;
  try {
    TakeEntryBlocks(EstimatedEntries(text_.data(), textSize_), nullptr);
    Builder builder;
    if (ParseLines(builder, why)) {
      FinishSlots(builder);
      return true;
    }
    slotBlock_ = PageBlock();
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read it";
    return false;
  }
  // A NUL byte makes any line unsound: the text is looked at for one only when a line
  // was refused, and then names it for what it is.
  if (std::memchr(text_.data(), 0, textSize_) != nullptr) why = "it is not a catalog index (it holds binary data)";
  return false;
}

void CatalogIndex::FinishSlots(const Builder& b) {
  // Every folder but the top was added for an entry in it.
  folderHolds_.assign(folders_.size(), 1);
  folderHolds_[0] = b.topHolds;
  // A part's last place is never one of its slots: a part that reached it outgrew
  // its room, or may have.
  bool overflow = b.outgrown;
  const auto* const from = reinterpret_cast<const uint64_t*>(slotBlock_.data());
  for (size_t p = 0; p < kSlotParts; ++p) {
    overflow |= b.Full(p);
    slotCount_[p] = b.PartSize(p, from, partRoom_);
  }
  if (!overflow) {
    for (size_t p = 0; p < kSlotParts; ++p) slotStart_[p] = static_cast<uint32_t>(p * partRoom_);
    return;
  }
  // A part outgrew its room (a catalog naming one stem very many times, or an unlucky
  // spread): the slots again from the entries, each part just as large as it is.
  const Entry* const entries = Entries();
  std::memset(slotCount_, 0, sizeof slotCount_);
  for (size_t i = 0; i < count_; ++i) ++slotCount_[entries[i].stemHash >> 56];
  PageBlock block(count_ * sizeof(uint64_t), PageBlock::kAnyBytes);
  uint32_t fill[kSlotParts];
  uint32_t at = 0;
  for (size_t p = 0; p < kSlotParts; ++p) {
    slotStart_[p] = fill[p] = at;
    at += slotCount_[p];
  }
  uint64_t* const slots = reinterpret_cast<uint64_t*>(block.data());
  for (size_t i = 0; i < count_; ++i) {
    const uint64_t hash = entries[i].stemHash;
    slots[fill[hash >> 56]++] = (hash & 0xffffffff00000000ULL) | static_cast<uint32_t>(~static_cast<uint32_t>(i));
  }
  slotBlock_ = std::move(block);
}

// A later line of the same path hides the earlier ones: the table holds the last line
// of each path, found by its stem's hash.
void CatalogIndex::MakeSlots() const {
  std::lock_guard<std::mutex> g(slotsLock_);
  if (slotsMade_.load(std::memory_order_relaxed)) return;
  size_t cap = 16;
  while (cap < count_ * 2) cap <<= 1;
  slots_.assign(cap, kNoEntry);
  const Entry* entries = Entries();
  for (size_t i = count_; i-- > 0;) {
    const Entry& e = entries[i];
    const std::string_view p = Path(i);
    size_t s = static_cast<size_t>(e.stemHash) & (cap - 1);
    bool hidden = false;
    while (slots_[s] != kNoEntry) {
      const Entry& o = entries[slots_[s]];
      if (o.stemHash == e.stemHash && o.pathLength == e.pathLength && EqualNoCase(Path(slots_[s]), p)) {
        hidden = true;
        break;
      }
      s = (s + 1) & (cap - 1);
    }
    if (!hidden) slots_[s] = static_cast<uint32_t>(i);
  }
  slotsMade_.store(true, std::memory_order_release);
}

bool CatalogIndex::Load(const std::string& catalogPath, std::string& error) {
  return Load(catalogPath, nullptr, error);
}

bool CatalogIndex::Load(const std::string& catalogPath, const struct stat* catalogStat, std::string& error) {
  catalogPath_ = catalogPath;
  std::string why;
  if (!ReadWhole(catalogPath, text_, textSize_, why)) {
    textSize_ = 0;
    error = "Cannot read catalog " + Quoted(catalogPath) + ": " + why;
    return false;
  }
  // The data file's name is the first line.
  const std::string_view text = Text();
  std::string_view name = text.substr(0, text.find('\n'));
  if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == ".." ||
      name.find('\0') != std::string_view::npos) {
    error = "Catalog " + Quoted(catalogPath) + " is invalid: it is not a catalog index (its first line does not name a data file)";
    return false;
  }
  std::string folder = PathResolver::FolderOf(catalogPath);
  const std::string wanted = folder.empty() ? std::string(name) : (folder == "/" ? "/" : folder + "/") + std::string(name);
  // The name as written is looked for first (the data file's name has no separator:
  // `wanted` is a path on disk), then without regard to case.
  struct stat st;
  if (::stat(wanted.c_str(), &st) == 0) {
    dataPath_ = wanted;
  } else if (!PathResolver::ResolveExisting(wanted, dataPath_) || ::stat(dataPath_.c_str(), &st) != 0) {
    error = "Catalog " + Quoted(catalogPath) + " is invalid: its data file " + Quoted(wanted) + " is missing";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "Catalog " + Quoted(catalogPath) + " is invalid: its data file " + Quoted(dataPath_) + " is " +
            KindOfSpecial(st.st_mode) + ", not a file";
    return false;
  }
  // An index that names itself as its data would read its entries from its own lines,
  // and a write would append to it and then replace it.
  struct stat own;
  if (catalogStat) own = *catalogStat;
  if ((catalogStat || ::stat(catalogPath.c_str(), &own) == 0) && own.st_dev == st.st_dev && own.st_ino == st.st_ino) {
    error = "Catalog " + Quoted(catalogPath) + " is invalid: its data file " + Quoted(dataPath_) + " is the index itself";
    return false;
  }
  dataDev_ = static_cast<uint64_t>(st.st_dev);
  dataIno_ = static_cast<uint64_t>(st.st_ino);
  dataMtimeNs_ = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  if (!ParseText(static_cast<uint64_t>(st.st_size), why)) {
    error = "Catalog " + Quoted(catalogPath) + " is invalid: " + why;
    return false;
  }
  return true;
}

namespace {

struct Signature {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const Signature&) const = default;
};

Signature SignatureOf(const struct stat& st) {
  return Signature{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

bool SignatureOf(const std::string& path, Signature& s) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  s = SignatureOf(st);
  return true;
}

struct CacheItem {
  Signature cat, dat;
  std::shared_ptr<const CatalogIndex> index;
};

struct Cache {
  std::mutex lock;
  std::map<std::string, CacheItem> items;
};

Cache& TheCache() {
  static Cache* c = new Cache;  // never destroyed: used while the process ends
  return *c;
}

}  // namespace

struct CatalogCacheAccess {
  static Signature DataSignature(const CatalogIndex& c) {
    return Signature{c.dataDev_, c.dataIno_, static_cast<int64_t>(c.dataSize_), c.dataMtimeNs_};
  }
};

std::shared_ptr<const CatalogIndex> CatalogIndex::Open(std::string_view path, std::string& error) {
  std::string real;
  if (path.empty()) {
    error = "No catalog given";
    return nullptr;
  }
  if (!PathResolver::ResolveExisting(path, real)) {
    error = "Catalog " + Quoted(path) + " not found";
    return nullptr;
  }
  // A catalog reached through a link is the file the link names: its data file lies
  // beside that file, and saves write into it and keep the link.
  // What lstat finds of a path that is not a link is what stat would.
  struct stat st;
  const bool found = ::lstat(real.c_str(), &st) == 0;
  if (found && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(real.c_str(), resolved)) real = resolved;
  }
  if ((!found || S_ISLNK(st.st_mode)) && ::stat(real.c_str(), &st) != 0) {
    error = "Catalog " + Quoted(real) + " cannot be read: " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "Catalog " + Quoted(real) + " is " + KindOfSpecial(st.st_mode) + ", not a file";
    return nullptr;
  }
  const Signature catSig = SignatureOf(st);
  Cache& cache = TheCache();
  {
    std::lock_guard<std::mutex> g(cache.lock);
    auto it = cache.items.find(real);
    Signature datSig;
    if (it != cache.items.end() && it->second.cat == catSig &&
        SignatureOf(it->second.index->DataPath(), datSig) && it->second.dat == datSig)
      return it->second.index;
  }
  auto index = std::make_shared<CatalogIndex>();
  if (!index->Load(real, &st, error)) return nullptr;
  CacheItem item;
  item.cat = catSig;
  item.dat = CatalogCacheAccess::DataSignature(*index);
  item.index = index;
  std::lock_guard<std::mutex> g(cache.lock);
  if (cache.items.size() > 256) cache.items.clear();
  cache.items[real] = std::move(item);
  return index;
}

void CatalogIndex::ClearCache() {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> g(cache.lock);
  cache.items.clear();
}

long CatalogIndex::Find(std::string_view innerPath) const {
  if (!slotsMade_.load(std::memory_order_acquire)) MakeSlots();
  uint32_t nameStart = 0, stemEnd = 0;
  SplitInnerName(innerPath, nameStart, stemEnd);
  const uint64_t hash = HashNoCase(innerPath.substr(0, stemEnd));
  const size_t mask = slots_.size() - 1;
  for (size_t s = static_cast<size_t>(hash) & mask; slots_[s] != kNoEntry; s = (s + 1) & mask) {
    const Entry& e = Entries()[slots_[s]];
    if (e.stemHash == hash && e.pathLength == innerPath.size() && EqualNoCase(Path(slots_[s]), innerPath))
      return static_cast<long>(slots_[s]);
  }
  return -1;
}

bool CatalogIndex::PeekEntry(size_t i, size_t count, std::vector<uint8_t>& out, std::string& error) const {
  if (i >= count_) throw std::out_of_range("no such catalog entry");
  const Entry& e = At(i);
  const size_t want = std::min<size_t>(count, EntrySize(i));
  out.resize(want);
  const char* special = nullptr;
  int fd = OpenRegularForReading(dataPath_.c_str(), special);
  if (fd < 0) {
    error = "Cannot read data file " + Quoted(dataPath_) + ": " +
            (special ? std::string("it is ") + special + ", not a file" : std::string(std::strerror(errno)));
    out.clear();
    return false;
  }
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, out.data() + got, want - got, static_cast<off_t>(e.offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got < want) {
    error = "Data file " + Quoted(dataPath_) + " is truncated: the entry " + Quoted(Path(i)) + " is cut short";
    out.clear();
    return false;
  }
  return true;
}

bool CatalogIndex::ReadEntry(size_t i, std::vector<uint8_t>& out, std::string& error) const {
  if (i >= count_) throw std::out_of_range("no such catalog entry");
  return PeekEntry(i, EntrySize(i), out, error);
}

std::string CatalogIndex::EmptyText(std::string_view dataName) { return std::string(dataName) + "\n"; }

std::string CatalogIndex::TextWith(std::string_view innerPath, uint32_t size) const {
  std::string out = EmptyText(dataName_);
  out.reserve(textSize_ + innerPath.size() + 16);
  for (size_t i = 0; i < count_; ++i) {
    out.append(Path(i));
    out += ' ';
    out += std::to_string(EntrySize(i));
    out += '\n';
  }
  out.append(innerPath);
  out += ' ';
  out += std::to_string(size);
  out += '\n';
  return out;
}

}  // namespace rudu
