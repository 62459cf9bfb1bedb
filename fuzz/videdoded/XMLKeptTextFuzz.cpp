// The XML cursor reading a text with the attributes of plain start tags left in it, against
// the same cursor reading the text whole: any text loads on both or fails on both with
// the same message; what loads answers alike, takes the same edits (chosen by the input's
// last bytes) alike, and writes the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/AppError.h"
#include "core/XMLKeptText.h"
#include "core/XMLParser.h"
#include "tests/common/CursorDump.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  clsXMLParser a, b;
  kzxml::SetCompacting(true);
  const bool loadedA = a.LoadText(text);
  kzxml::SetCompacting(false);
  const bool loadedB = b.LoadText(text);
  kzxml::SetCompacting(true);
  Check(loadedA == loadedB);
  if (!loadedA) {
    Check(a.GetLastError() == b.GetLastError());
    return 0;
  }
  std::vector<int32_t> marksA, marksB;
  if (a.SelectRoot() != b.SelectRoot()) abort();
  if (a.HasCurrentNode()) {
    kztest::MarkAll(a, marksA, 256);
    kztest::MarkAll(b, marksB, 256);
  }
  Check(marksA == marksB);
  Check(a.GetXML() == b.GetXML());
  // The last bytes choose the edits.
  for (size_t i = size > 8 ? size - 8 : 0; i < size && !marksA.empty(); ++i) {
    const uint8_t c = data[i];
    const int32_t m = marksA[c % marksA.size()];
    Check(a.SelectBookmark(m) == b.SelectBookmark(m));
    const kz::Variant name(std::string(1, static_cast<char>('a' + c % 26)));
    switch (c % 7) {
      case 0: Check(a.GetNodeAttr(name) == b.GetNodeAttr(name)); break;
      case 1: Check(a.SetNodeAttr(name, kz::Variant(static_cast<int32_t>(c))) == b.SetNodeAttr(name, kz::Variant(static_cast<int32_t>(c)))); break;
      case 2: Check(a.DeleteNodeAttr(kz::Variant(1 + c % 3)) == b.DeleteNodeAttr(kz::Variant(1 + c % 3))); break;
      case 3: Check(a.AppendNodeAttr("z", "1") == b.AppendNodeAttr("z", "1")); break;
      case 4: Check(a.DeleteNode(".") == b.DeleteNode(".")); break;
      case 5: {
        const int32_t t = marksA[(c / 7) % marksA.size()];
        bool movedA = false, movedB = false;
        try {
          movedA = a.MoveNode(m, t, (c & 1) != 0);
        } catch (const kz::AppError&) {
        }
        try {
          movedB = b.MoveNode(m, t, (c & 1) != 0);
        } catch (const kz::AppError&) {
        }
        Check(movedA == movedB);
        break;
      }
      default: Check(a.SelectNode("//*[@t]") == b.SelectNode("//*[@t]")); break;
    }
    Check(a.GetXML() == b.GetXML());
  }
  Check(kztest::Dump(a, marksA) == kztest::Dump(b, marksB));
  Check(a.GetXML() == b.GetXML());
  return 0;
}
