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
    const char* bytes = nullptr;  // the folder as the line that set it spelt it (null: none)
    uint32_t length = 0;
    uint32_t id = kNoEntry;
    uint32_t stemLength = 0;  // 0: no state kept
    uint64_t state = 0;
  };
  std::vector<uint32_t> table = std::vector<uint32_t>(64, kNoEntry);  // folders by hash
  Recent recent[16];
  uint32_t partSizes[kSlotParts] = {};  // the entries' slots in each part
  bool topHolds = false;                // an entry lies in the top folder
};

}  // namespace rudu
