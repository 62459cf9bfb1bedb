// A catalog's index (NAME.cat) read and checked against its data file (NAME.dat).
// The format is described in rudu.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "HandleTable.h"  // KZ_EXPORT
#include "PageBlock.h"

struct stat;

namespace rudu {

// Where the processor may have them, catalog lines are read with 32-byte blocks (and
// three-operand shifts) too, chosen when the program starts.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define KZ_CATALOG_WIDE_LINES 1
#define KZ_CATALOG_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2")))
#else
#define KZ_CATALOG_WIDE_LINES 0
#endif

namespace detail {
struct LineMasks;  // what the quick path finds in a line's first bytes
// Whether catalog lines are read with the processor's wider instructions where it has
// them (the default), or the plain way; what is used from now on comes back. Tests
// read lines both ways.
KZ_EXPORT bool ReadCatalogLinesWide(bool wanted);
}  // namespace detail

class KZ_EXPORT CatalogIndex {
 public:
  // An entry in half a cache line: its size is where the next entry's bytes begin
  // (EntrySize), and its folder lies in a list of its own (EntryFolder).
  struct Entry {
    uint32_t pathOffset;  // the inner path inside the index text
    uint32_t pathLength;
    uint32_t nameStart;   // in the path: where its last name begins
    uint32_t stemEnd;     // in the path: the extension's dot (the path's length without one)
    uint64_t offset;      // in the data file
    uint64_t stemHash;    // HashNoCase of the path up to stemEnd
  };
  static_assert(sizeof(Entry) == 32);

  // Reads an index from memory; `dataSize` is the data file's size. False with the
  // reason (without a file name) for anything that is not a sound index.
  bool Parse(std::string text, uint64_t dataSize, std::string& why);
  // Reads NAME.cat (an existing path as on disk) and finds its data file. The
  // error names the file.
  bool Load(const std::string& catalogPath, std::string& error);

  // A shared, checked index of a catalog path (found without regard to case). The
  // same object comes back while neither file has changed on disk.
  static std::shared_ptr<const CatalogIndex> Open(std::string_view path, std::string& error);
  // Forgets every cached index (the next Open reads the files again).
  static void ClearCache();

  // The index text (inner paths with "\" between their names).
  std::string_view Text() const { return std::string_view(text_.data(), textSize_); }
  const std::string& CatalogPath() const { return catalogPath_; }
  const std::string& DataName() const { return dataName_; }
  const std::string& DataPath() const { return dataPath_; }
  uint64_t DataSize() const { return dataSize_; }
  // Sum of the entries' sizes: where the next entry's bytes go.
  uint64_t Total() const { return total_; }
  size_t Count() const { return count_; }
  const Entry& At(size_t i) const { return Entries()[i]; }
  // Entry i's bytes in the data file: up to the next entry's (each entry's bytes follow
  // the one's before it), or up to Total() for the last.
  uint32_t EntrySize(size_t i) const {
    return static_cast<uint32_t>((i + 1 < count_ ? Entries()[i + 1].offset : total_) - Entries()[i].offset);
  }
  // Entry i's folder, an index of FolderPath (0 is the top).
  uint32_t EntryFolder(size_t i) const { return EntryFolders()[i]; }
  std::string_view Path(size_t i) const { return Text().substr(At(i).pathOffset, At(i).pathLength); }
  // The distinct folders of the entries (compared without regard to case), spelt as
  // on their first line; folder 0 is the top ("").
  size_t FolderCount() const { return folders_.size(); }
  std::string_view FolderPath(size_t k) const { return Text().substr(folders_[k].offset, folders_[k].length); }
  // The entries' stems by the top byte of their hash, made with the entries (while
  // they are still in the cache) for the file system's index, which would otherwise
  // read every entry back: part b holds SlotPart(b)[0, SlotPartSize(b)), each slot the
  // upper half of the stem's hash and the entry's number turned over in the lower
  // half, in the order of the entries. The parts lie in one block, in their order,
  // with room to spare between them.
  static constexpr size_t kSlotParts = 256;
  const uint64_t* SlotPart(size_t b) const { return reinterpret_cast<const uint64_t*>(slotBlock_.data()) + slotStart_[b]; }
  size_t SlotPartSize(size_t b) const { return slotCount_[b]; }
  // The room each part is given while the lines are read, for `entries` entries: the
  // slots a part is expected to take (the hash spreads them evenly) and enough to spare
  // that a part outgrows it hardly ever (the slots are then sorted again from the
  // entries), in whole cache lines.
  static size_t SlotPartRoom(size_t entries);
  // Each entry's folder (EntryFolder(i)), one after another.
  const uint32_t* EntryFolders() const { return reinterpret_cast<const uint32_t*>(folderBlock_.data()); }
  // Whether folder k holds entries directly (the top may hold none).
  bool FolderHoldsEntries(size_t k) const { return folderHolds_[k] != 0; }
  // The entry of an inner path ("\"-separated, any case; of several lines of the
  // path, the last), -1 when there is none.
  long Find(std::string_view innerPath) const;
  // False when a later line names the same path.
  bool IsLive(size_t i) const { return Find(Path(i)) == static_cast<long>(i); }
  // Reads an entry's bytes from the data file.
  bool ReadEntry(size_t i, std::vector<uint8_t>& out, std::string& error) const;
  // Reads the first bytes of an entry (up to `count`).
  bool PeekEntry(size_t i, size_t count, std::vector<uint8_t>& out, std::string& error) const;
  // The text of this index with one line added at the end.
  std::string TextWith(std::string_view innerPath, uint32_t size) const;
  // The text of a new, empty index for a data file name.
  static std::string EmptyText(std::string_view dataName);

 private:
  // The index file's bytes, and the entries: each in a block of its own, filled once
  // from its start.
  PageBlock text_;
  size_t textSize_ = 0;
  PageBlock entryBlock_;
  size_t count_ = 0;
  size_t capacity_ = 0;  // entries the block holds
  Entry* Entries() const { return reinterpret_cast<Entry*>(entryBlock_.data()); }
  // Reads the index in text_ (textSize_ bytes).
  bool ParseText(uint64_t dataSize, std::string& why);
  // Load, given what stat found of the catalog (null: looked at here).
  bool Load(const std::string& catalogPath, const struct stat* catalogStat, std::string& error);
  struct Builder;  // what reading the lines keeps between them
  struct Fill;     // the blocks the lines fill, and their counts while they are read
  bool ParseLines(Builder& b, std::string& why);
  bool ParseLinesInto(Fill& f, Builder& b, std::string& why);
  // Sets the parts' bounds from what the lines filled in (sorting the slots again
  // from the entries when a part outgrew its room), and says which folders hold entries.
  void FinishSlots(const Builder& b);
  PageBlock slotBlock_;     // the slots, each written into its part as its line is read
  PageBlock folderBlock_;   // each entry's folder, written as its line is read
  std::vector<uint8_t> folderHolds_;
  size_t partRoom_ = 0;     // while the lines are read: the slots each part has room for
  uint32_t slotStart_[kSlotParts] = {};
  uint32_t slotCount_[kSlotParts] = {};
  // A larger block for the entries, when the lines from `pos` on are shorter than the first ones.
  void GrowEntries(Fill& f, size_t pos, Builder& b);
  void GrowEntryBlocks(size_t pos, Builder* b);
  // Blocks for `wanted` entries, their folders and slots (those read so far moved over;
  // `b` null when there are none, else pointed into the new block).
  void TakeEntryBlocks(size_t wanted, Builder* b);
  std::string catalogPath_;
  std::string dataName_;
  std::string dataPath_;
  uint64_t dataSize_ = 0;
  // The data file as Load found it (device, inode, modification time in ns).
  uint64_t dataDev_ = 0, dataIno_ = 0;
  int64_t dataMtimeNs_ = 0;
  friend struct CatalogCacheAccess;
  uint64_t total_ = 0;
  struct Folder {
    uint32_t offset, length;
    uint64_t hash;
  };
  std::vector<Folder> folders_;
  static constexpr uint32_t kNoEntry = 0xffffffffu;
  // Open addressing by stem over the live entries, made by the first Find: building
  // the file system does without it.
  mutable std::vector<uint32_t> slots_;
  mutable std::atomic<bool> slotsMade_{false};
  mutable std::mutex slotsLock_;
  void MakeSlots() const;

  // kWide: 64 bytes from the line's start may be read (its folder is then compared as
  // a block, and its stem's last word read whole).
  template <bool kWide>
  void AddEntry(Fill& f, size_t lineStart, size_t pathLength, uint64_t size, uint32_t nameStart, uint32_t stemEnd,
                Builder& b);
  bool ParseShortLine(Fill& f, size_t& pos, Builder& b);
  bool EndShortLine(Fill& f, size_t& pos, Builder& b, const detail::LineMasks& m);
  size_t ShortLines(Fill& f, size_t& pos, Builder& b, size_t last);
#if KZ_CATALOG_WIDE_LINES
  KZ_CATALOG_WIDE_TARGET bool ParseShortLineWide(Fill& f, size_t& pos, Builder& b);
  KZ_CATALOG_WIDE_TARGET size_t ShortLinesWide(Fill& f, size_t& pos, Builder& b, size_t last);
#endif
  uint32_t FolderOf(uint32_t offset, uint32_t length, uint64_t hash, std::vector<uint32_t>& table);
  uint32_t AddFolder(uint32_t offset, uint32_t length, uint64_t hash, std::vector<uint32_t>& table, size_t slot);
};

}  // namespace rudu
