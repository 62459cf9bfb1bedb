#pragma once
// What a cursor's document holds, element by element, to compare two cursors with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/XMLParser.h"

namespace kztest {

// A bookmark of the current element and of every element below it, depth first (no more
// than `most` in all).
inline void MarkAll(clsXMLParser& x, std::vector<int32_t>& marks, size_t most = SIZE_MAX) {
  if (marks.size() >= most) return;
  marks.push_back(x.AddBookmark());
  if (!x.Down()) return;
  do {
    x.Push();
    MarkAll(x, marks, most);
    x.Pop();
  } while (x.NextNode() && marks.size() < most);
}

// Each bookmarked element's name, attribute count and attributes, a line each ("-" for a
// bookmark that no longer selects).
inline std::string Dump(clsXMLParser& x, const std::vector<int32_t>& marks) {
  std::string out;
  for (int32_t m : marks) {
    if (!x.SelectBookmark(m)) {
      out += "-\n";
      continue;
    }
    out += x.GetNodeName() + ":" + std::to_string(x.GetNodeAttrCount());
    x.ForEachNodeAttr([&](const char* n, const char* v) { out += std::string(" ") + n + "=" + v; });
    out += "\n";
  }
  return out;
}

}  // namespace kztest
