// What reading a catalog's lines keeps between them, shared by the index
// (CatalogIndex.cpp) and the line reader (CatalogLines.cpp). Private to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "CatalogIndex.h"

namespace rudu {

// The folders of the last lines, by the folder's length and last byte: most lines
// name a folder met a few lines before, found here by comparing bytes (with those of
// the line that last named it, where they lie in the text), without hashing.
// Each keeps the state of HashNoCase over the whole words of the folder and its "\"
// for the last stem length met in it: the next stem of that length there hashes only
// the words after them.
struct CatalogIndex::Builder {
  struct Recent {
    const char* bytes = nullptr;  // the folder as the line that set it spelt it
    uint32_t length = kNoEntry;   // kNoEntry: none (no folder is that long)
    uint32_t id = kNoEntry;
    uint32_t stemLength = 0;  // 0: no state kept
    uint64_t state = 0;
  };
  std::vector<uint32_t> table = std::vector<uint32_t>(64, kNoEntry);  // folders by hash
  Recent recent[16];
  // Where each part's next slot goes, and its last place: a part whose slots fill its
  // room keeps writing that place (the slots are then sorted again from the entries).
  uint64_t* next[kSlotParts] = {};
  uint64_t* last[kSlotParts] = {};
  bool outgrown = false;  // a part outgrew its room in a block let go of
  // Points the parts into the block of slots (room places a part), past the slots
  // each already holds.
  void PlaceParts(uint64_t* slots, size_t room, const uint32_t* sizes) {
    for (size_t p = 0; p < kSlotParts; ++p) {
      next[p] = slots + p * room + (sizes ? sizes[p] : 0);
      last[p] = slots + p * room + room - 1;
    }
  }
  // The slots in part p: `slots` its first place.
  uint32_t PartSize(size_t p, const uint64_t* slots, size_t room) const {
    return static_cast<uint32_t>(next[p] - (slots + p * room));
  }
  // Whether part p's slots reached its last place (the slots that went there then
  // may be more than one).
  bool Full(size_t p) const { return next[p] == last[p]; }
  bool topHolds = false;                // an entry lies in the top folder
};

}  // namespace rudu
