// Attributes left in the text a document was read from: which start tags the scan takes
// them out of, where the library's places lie in the text, and a cursor that reads,
// changes and writes such a document exactly as it does one read whole.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppError.h"
#include "core/XMLKeptText.h"
#include "core/XMLParser.h"
#include "tests/common/CursorDump.h"

using kz::Variant;

namespace {

// Compacting on for the life of the object, then as it was.
class CompactingAs {
 public:
  explicit CompactingAs(bool on) : was_(kzxml::Compacting()) { kzxml::SetCompacting(on); }
  ~CompactingAs() { kzxml::SetCompacting(was_); }

 private:
  bool was_;
};

struct Compacted {
  bool made = false;
  std::string text;
  kzxml::Compaction c;
};

Compacted CompactOf(const std::string& text) {
  Compacted r;
  size_t size = 0;
  char* out = kzxml::Compact(text, size, r.c);
  if (out) {
    r.made = true;
    r.text.assign(out, size);
    pugi::get_memory_deallocation_function()(out);
  }
  return r;
}

TEST(Compact, PlainTagsLoseTheirAttributesAndOthersStayWhole) {
  struct Case {
    const char* text;
    const char* compacted;  // null: read whole
  } cases[] = {
      {"<r><o t=\"1\" s='a b'/></r>", "<r><o/></r>"},
      {"<r>\n\t<o t=\"1\" />\n\t<o x = \"2\"\n\ty='3'></o>\n</r>", "<r>\n\t<o/>\n\t<o></o>\n</r>"},
      // What reading would change, a namespace, or nothing to take: the tag stays.
      {"<r a=\"x&amp;y\"><o t=\"1\"/></r>", "<r a=\"x&amp;y\"><o/></r>"},
      {"<r xmlns=\"u\"><o t=\"a\tb\"/><o t=\"a\nb\"/><o t=\"1\"/></r>",
       "<r xmlns=\"u\"><o t=\"a\tb\"/><o t=\"a\nb\"/><o/></r>"},
      {"<r xmlns:k=\"u\"><k:o k:t=\"2\"/><o t=\"x>y\" u='\"'/><o ></o></r>", "<r xmlns:k=\"u\"><k:o/><o/><o ></o></r>"},
      {"<r><o t=\"&lt;\"/><o/></r>", nullptr},  // nothing taken: no compaction
      // Markup whose inside is not tags.
      {"<?xml version=\"1.0\"?><!-- <o t=\"1\"/> --><r><![CDATA[<o t=\"1\"/>]]><?pi a=\"1\"?><o t=\"1\"/></r>",
       "<?xml version=\"1.0\"?><!-- <o t=\"1\"/> --><r><![CDATA[<o t=\"1\"/>]]><?pi a=\"1\"?><o/></r>"},
      // Markup the scan does not know, or that does not end: the text is read whole.
      {"<!DOCTYPE r><r><o t=\"1\"/></r>", nullptr},
      {"<r><o t=\"1\"/><o t=1/></r>", nullptr},
      {"<r><o t=\"1\"/><o t=\"1\"u=\"2\"/></r>", nullptr},
      {"<r><o t=\"1\"/><o t=\"1\"", nullptr},
      {"<r><o t=\"1\"/><!-- open", nullptr},
      {"<r><o t=\"1\"/>< o/></r>", nullptr},
      {"<r><o t=\"1\"/><o \xC3\xA9=\"1\"/></r>", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const Compacted r = CompactOf(c.text);
    SCOPED_TRACE(c.text);
    ASSERT_EQ(r.made, c.compacted != nullptr);
    if (c.compacted) {
      EXPECT_EQ(r.text, c.compacted);
      EXPECT_EQ(r.c.at.size(), r.c.taken.size());
      EXPECT_EQ(r.c.taken.back(), std::string_view(c.text).size() - r.text.size());
    }
  }
}

TEST(KeptText, PlacesInTheLibrarysCopyLeadBackToTheText) {
  const std::string text = "<r>\n<o t=\"1\" s=\"2\"/>\n<p a='x'>t</p>\n<q/></r>";
  Compacted r = CompactOf(text);
  ASSERT_TRUE(r.made);
  ASSERT_EQ(r.text, "<r>\n<o/>\n<p>t</p>\n<q/></r>");
  kzxml::KeptText kept;
  kept.source = text;
  kept.Adopt(r.text.data(), r.text.size(), std::move(r.c));
  // Every byte of the copy that was not taken out stands for the same byte of the text,
  // asked for in any order.
  const size_t n = r.text.size();
  std::vector<size_t> order;
  for (size_t i = 0; i < n; ++i) order.push_back((i * 7) % n);
  for (size_t i = 0; i < n; ++i) order.push_back(i);
  for (size_t at : order) {
    const size_t s = kept.ToSource(at);
    ASSERT_LT(s, text.size());
    EXPECT_EQ(text[s], r.text[at]) << at;
  }
  EXPECT_EQ(kept.ToSource(6), text.find("/>"));
  EXPECT_EQ(kept.ToSource(11), text.find(">t<"));
}

// A random document: nested elements with attributes in every spacing and quote, some
// plain, some whose values reading changes, some declaring namespaces; comments and text.
std::string RandomDocument(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* names[] = {"o", "e", "p"};
  static const char* attrNames[] = {"t", "s", "x", "y", "ab", "k:z"};
  static const char* values[] = {"1", "-5", "", "SS_X", "a&amp;b", "tab\there", "x>y", "12345678901", "\xC3\xA9t\xC3\xA9"};
  static const char* blanks[] = {" ", "  ", "\n\t", "\r\n  "};
  std::string x = pick(2) ? "<?xml version=\"1.0\"?>\r\n" : "";
  x += pick(3) == 0 ? "<r xmlns:k=\"urn:k\">" : "<r>";
  std::function<void(int)> element = [&](int depth) {
    const std::string name = names[pick(3)];
    x += "\n" + std::string(static_cast<size_t>(depth), '\t') + "<" + name;
    const int attrs = pick(5);
    bool used[6] = {};
    for (int a = 0; a < attrs; ++a) {
      const int n = pick(6);
      if (used[n]) continue;
      used[n] = true;
      const char q = pick(3) ? '"' : '\'';
      x += std::string(blanks[pick(4)]) + attrNames[n] + (pick(4) ? "=" : " = ") + q + values[pick(9)] + q;
    }
    if (pick(6) == 0) x += " xmlns:m=\"urn:m\"";
    const int kids = depth < 3 ? pick(4) : 0;
    if (kids == 0 && pick(2)) {
      x += pick(2) ? "/>" : " />";
      return;
    }
    x += ">";
    if (pick(4) == 0) x += "text &lt;" + std::to_string(pick(100));
    if (pick(6) == 0) x += "<!-- <o t=\"9\"/> -->";
    for (int k = 0; k < kids; ++k) element(depth + 1);
    x += "\n" + std::string(static_cast<size_t>(depth), '\t') + "</" + name + ">";
  };
  const int top = 1 + pick(6);
  for (int i = 0; i < top; ++i) element(1);
  x += "\n</r>\n";
  return x;
}

// One random change, made alike on both cursors; what each answers is compared.
void RandomChange(std::mt19937& rng, clsXMLParser& a, clsXMLParser& b, const std::vector<int32_t>& marks) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* attrNames[] = {"t", "s", "x", "new", "ab"};
  const int32_t m = marks[static_cast<size_t>(pick(static_cast<int>(marks.size())))];
  const bool selected = a.SelectBookmark(m);
  ASSERT_EQ(selected, b.SelectBookmark(m));
  if (!selected) return;
  const std::string name = attrNames[pick(5)];
  const std::string value = pick(3) ? std::to_string(pick(1000)) : "v&w";
  switch (pick(11)) {
    case 0: EXPECT_EQ(a.GetNodeAttr(Variant(name)), b.GetNodeAttr(Variant(name))); break;
    case 1: {
      const Variant at(pick(4) + 1);
      EXPECT_EQ(a.GetAttrName(at), b.GetAttrName(at));
      break;
    }
    case 2: EXPECT_EQ(a.SetNodeAttr(Variant(name), Variant(value)), b.SetNodeAttr(Variant(name), Variant(value))); break;
    case 3: EXPECT_EQ(a.DeleteNodeAttr(Variant(name)), b.DeleteNodeAttr(Variant(name))); break;
    case 4: EXPECT_EQ(a.ClearNodeAttrs(), b.ClearNodeAttrs()); break;
    case 5: EXPECT_EQ(a.AppendNodeAttr(name.c_str(), value.c_str()), b.AppendNodeAttr(name.c_str(), value.c_str())); break;
    case 6: {
      const clsXMLParser::AttrText attrs[] = {{"t", "7", 1}, {name.c_str(), value.c_str(), value.size()}};
      EXPECT_EQ(a.SetNodeAttrs(attrs, 2), b.SetNodeAttrs(attrs, 2));
      break;
    }
    case 7: {
      const bool deleted = a.DeleteNode(".");
      EXPECT_EQ(deleted, b.DeleteNode("."));
      // A node made where one was freed starts without attributes.
      if (deleted) {
        EXPECT_EQ(a.CreateNode("n"), b.CreateNode("n"));
      }
      break;
    }
    case 8: {
      const int32_t t = marks[static_cast<size_t>(pick(static_cast<int>(marks.size())))];
      const bool asChild = pick(2) == 0;
      bool movedA = false, movedB = false;
      try {
        movedA = a.MoveNode(m, t, asChild);
      } catch (const kz::AppError&) {
      }
      try {
        movedB = b.MoveNode(m, t, asChild);
      } catch (const kz::AppError&) {
      }
      EXPECT_EQ(movedA, movedB);
      break;
    }
    case 9: {
      const std::string path = "//*[@" + name + "]";
      EXPECT_EQ(a.SelectNode(path), b.SelectNode(path));
      EXPECT_EQ(a.GetNodeName(), b.GetNodeName());
      break;
    }
    default: {
      const std::string path = pick(2) ? "/r/*[1]" : "//o";
      EXPECT_EQ(a.SelectNode(path), b.SelectNode(path));
      EXPECT_EQ(a.GetNodeAttrCount(), b.GetNodeAttrCount());
      EXPECT_EQ(a.FindNodeAttr("t") != nullptr, b.FindNodeAttr("t") != nullptr);
      break;
    }
  }
}

TEST(KeptText, ACursorReadsChangesAndWritesAsItDoesATextReadWhole) {
  std::mt19937 rng(20261213);
  size_t compactedDocuments = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomDocument(rng);
    SCOPED_TRACE(text);
    clsXMLParser a, b;
    {
      CompactingAs on(true);
      ASSERT_TRUE(a.LoadText(text)) << a.GetLastError();
    }
    {
      CompactingAs off(false);
      ASSERT_TRUE(b.LoadText(text)) << b.GetLastError();
    }
    if (a.Document()->kept.AnyLeft()) ++compactedDocuments;
    EXPECT_FALSE(b.Document()->kept.AnyLeft());
    std::vector<int32_t> marksA, marksB;
    ASSERT_TRUE(a.SelectRoot() && b.SelectRoot());
    kztest::MarkAll(a, marksA);
    kztest::MarkAll(b, marksB);
    ASSERT_EQ(marksA, marksB);
    const int changes = static_cast<int>(rng() % 6);
    for (int c = 0; c < changes; ++c) {
      RandomChange(rng, a, b, marksA);
      if (HasFatalFailure()) return;
      // Written part-way: the text is made from the records and the text alike.
      if (rng() % 3 == 0) {
        ASSERT_EQ(a.GetXML(), b.GetXML());
      }
    }
    ASSERT_EQ(a.GetXML(), b.GetXML());
    ASSERT_EQ(kztest::Dump(a, marksA), kztest::Dump(b, marksB));
    ASSERT_EQ(a.GetXML(), b.GetXML());
  }
  // Most documents had plain tags to leave in the text.
  EXPECT_GT(compactedDocuments, 200u);
}

TEST(KeptText, AFailedReadReportsTheLineOfTheText) {
  const std::string text =
      "<r>\n<o t=\"1\" s=\"2\"\n   x=\"3\"/>\n<o t=\"1\"\n/>\n<p a=\"1\">\n</q>\n</r>\n";
  std::string errors[2];
  for (int on = 0; on < 2; ++on) {
    CompactingAs as(on != 0);
    clsXMLParser x;
    EXPECT_FALSE(x.LoadText(text));
    errors[on] = x.GetLastError();
  }
  EXPECT_EQ(errors[1], errors[0]);
  EXPECT_NE(errors[1].find("Line: 7"), std::string::npos) << errors[1];
}

TEST(KeptText, ReadersOfTheTextLeaveTheAttributesThereAndChangesBringThem) {
  clsXMLParser x;
  ASSERT_TRUE(x.LoadText("<r>\n  <o t=\"18\" s='SS_A' x=\"1\" />\n  <o t=\"5\"/>\n</r>\n"));
  const kzxml::KeptText& kept = x.Document()->kept;
  ASSERT_TRUE(x.SelectNode("/r/o"));
  const pugi::xml_node first = x.CurrentNode();
  ASSERT_TRUE(kept.Left(first));
  std::string seen;
  kzxml::ForEachAttr(&kept, first, [&](std::string_view n, std::string_view v) {
    seen += std::string(n) + "=" + std::string(v) + ";";
    return true;
  });
  EXPECT_EQ(seen, "t=18;s=SS_A;x=1;");
  EXPECT_EQ(kzxml::FindAttr(&kept, first, "s"), "SS_A");
  EXPECT_EQ(kzxml::FindAttr(&kept, first, "z").data(), nullptr);
  // The cursor's reads answer from the text too.
  EXPECT_EQ(x.GetNodeAttr(Variant("s")), "SS_A");
  EXPECT_EQ(x.GetNodeAttr(Variant(3)), "1");
  EXPECT_EQ(x.GetNodeAttr(Variant("z")), "");
  EXPECT_EQ(x.GetAttrName(Variant(2.4)), "s");
  EXPECT_EQ(x.GetAttrName(Variant(4)), "");
  EXPECT_EQ(x.GetNodeAttrCount(), 3);
  int visited = 0;
  x.ForEachNodeAttr([&](const char* n, const char* v) { visited += std::string(n) == "x" && std::string(v) == "1"; });
  EXPECT_EQ(visited, 1);
  EXPECT_TRUE(kept.Left(first));
  // A change brings the element's attributes into records; the other stays.
  ASSERT_TRUE(x.SetNodeAttr(Variant("x"), Variant("22")));
  EXPECT_FALSE(kept.Left(first));
  ASSERT_TRUE(x.NextNode());
  EXPECT_TRUE(kept.Left(x.CurrentNode()));
  EXPECT_EQ(x.GetXML(), "<r>\n  <o t=\"18\" s='SS_A' x=\"22\" />\n  <o t=\"5\"/>\n</r>\n");
  // A node deleted takes its entry along: a node made later at its address has its
  // attributes in records.
  const pugi::xml_node second = x.CurrentNode();
  ASSERT_TRUE(x.DeleteNode("/r/o[2]"));
  EXPECT_FALSE(kept.Left(second));
  EXPECT_FALSE(kept.AnyLeft());
}

}  // namespace

namespace {

TEST(KeptText, TextsTheLibraryEndsEarlyReadAsWhole) {
  // A NUL ends what the library reads: tags the scan took attributes out of after it
  // have no element, and the text is read whole (or fails as it does whole).
  const std::string texts[] = {
      std::string("<r><o a=\"1\"/></r>\0<o b=\"2\"/>", 28),
      std::string("<r><o a=\"1\"/>\0<o b=\"2\"/></r>", 28),
      std::string("<r><o a=\"1\"/><o b=\"\0\"/></r>", 26),
  };
  for (const std::string& text : texts) {
    clsXMLParser a, b;
    bool loaded[2];
    {
      CompactingAs on(true);
      loaded[0] = a.LoadText(text);
    }
    {
      CompactingAs off(false);
      loaded[1] = b.LoadText(text);
    }
    ASSERT_EQ(loaded[0], loaded[1]);
    if (!loaded[0]) {
      EXPECT_EQ(a.GetLastError(), b.GetLastError());
      continue;
    }
    EXPECT_FALSE(a.Document()->kept.AnyLeft());  // read whole
    EXPECT_EQ(a.GetXML(), b.GetXML());
    ASSERT_TRUE(a.SelectNode("/r/o") && b.SelectNode("/r/o"));
    EXPECT_EQ(a.GetNodeAttr(Variant("a")), b.GetNodeAttr(Variant("a")));
  }
}

}  // namespace

namespace {

TEST(KeptText, ShortValuesAreNamesAndNumbersOfUpToNineDigits) {
  struct Case {
    const char* value;
    bool isShort;
  } cases[] = {
      {"SS_DOCK", true}, {"_x", true},     {"a1", true},           {"7", true},          {"-6", true},
      {"123456789", true}, {"-123456789", true}, {"1234567890", false}, {"", false},   {"-", false},
      {"1.5", false},    {"0x10", false},  {"+1", false},          {" 1", false},        {"1e3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kzxml::IsShortValue(c.value), c.isShort) << c.value;
  // Each tag left in the text tells whether all its values are short.
  clsXMLParser x;
  ASSERT_TRUE(x.LoadText("<r><o t=\"1\" s=\"SS_A\"/><o t=\"1\" n=\"99999999999\"/></r>"));
  bool shortValues = false;
  ASSERT_TRUE(x.SelectNode("/r/o[1]"));
  ASSERT_NE(x.Document()->kept.LeftAt(x.CurrentNode(), shortValues), nullptr);
  EXPECT_TRUE(shortValues);
  ASSERT_TRUE(x.SelectNode("/r/o[2]"));
  ASSERT_NE(x.Document()->kept.LeftAt(x.CurrentNode(), shortValues), nullptr);
  EXPECT_FALSE(shortValues);
}

}  // namespace
