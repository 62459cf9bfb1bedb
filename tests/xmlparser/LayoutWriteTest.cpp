// Writing a loaded document back in its own layout: the start tags of changed elements,
// the references their values need, and documents too large for a first guess of the
// text's length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/XMLParser.h"

using kz::Variant;

namespace {

struct TagCase {
  const char* name;
  const char* source;
  std::function<void(clsXMLParser&)> edit;
  const char* expected;
};

// Sets attributes of /r/e, name and value after name and value.
std::function<void(clsXMLParser&)> Set(std::initializer_list<std::pair<const char*, const char*>> attrs) {
  std::vector<std::pair<std::string, std::string>> list(attrs.begin(), attrs.end());
  return [list](clsXMLParser& x) {
    ASSERT_TRUE(x.SelectNode("/r/e"));
    for (const auto& [n, v] : list) ASSERT_TRUE(x.SetNodeAttr(Variant(n), Variant(v)));
  };
}

// Rewrites the attributes of /r/e as a sequence.
std::function<void(clsXMLParser&)> Put(std::initializer_list<std::pair<const char*, const char*>> attrs) {
  std::vector<std::pair<std::string, std::string>> list(attrs.begin(), attrs.end());
  return [list](clsXMLParser& x) {
    ASSERT_TRUE(x.SelectNode("/r/e"));
    ASSERT_TRUE(x.BeginNodeAttrs());
    for (const auto& [n, v] : list) x.PutNodeAttr(n.c_str(), v.c_str());
    x.EndNodeAttrs();
  };
}

// Each case's source loaded, edited and written: the text expected, and one that reads again.
template <size_t N>
void ExpectTagCases(const TagCase (&cases)[N]) {
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    clsXMLParser x;
    ASSERT_TRUE(x.LoadText(c.source)) << x.GetLastError();
    c.edit(x);
    EXPECT_EQ(x.GetXML(), c.expected);
    clsXMLParser y;
    EXPECT_TRUE(y.LoadText(x.GetXML())) << y.GetLastError();
  }
}

TEST(LayoutWrite, AChangedStartTagKeepsWhatItKeptAndEscapesOnlyWhatNeedsIt) {
  const TagCase cases[] = {
      {"every byte that needs a reference, in double quotes", "<r><e a=\"1\" b=\"2\"/></r>",
       Set({{"b", "<&>\"'\t\n\r\x01 x"}}), "<r><e a=\"1\" b=\"&lt;&amp;&gt;&quot;'&#9;&#10;&#13;&#1; x\"/></r>"},
      {"the same in single quotes", "<r><e a='1' b='2'/></r>", Set({{"b", "<&>\"'\x1f"}}),
       "<r><e a='1' b='&lt;&amp;&gt;\"&apos;&#31;'/></r>"},
      {"bytes past ASCII as they are", "<r><e a=\"1\"/></r>", Set({{"a", "\xC3\xA9\xE2\x82\xAC"}}),
       "<r><e a=\"\xC3\xA9\xE2\x82\xAC\"/></r>"},
      {"an empty value", "<r><e a=\"1\" b=\"2\" /></r>", Set({{"a", ""}}), "<r><e a=\"\" b=\"2\" /></r>"},
      {"a value one longer and one shorter than it was", "<r><e a=\"12\" b=\"34\"/></r>",
       Set({{"a", "123"}, {"b", "3"}}), "<r><e a=\"123\" b=\"3\"/></r>"},
      {"a name that begins another", "<r><e ab=\"1\" a=\"2\" abc=\"3\"/></r>", Set({{"a", "9"}}),
       "<r><e ab=\"1\" a=\"9\" abc=\"3\"/></r>"},
      {"a kept value read with a reference", "<r><e a=\"x&amp;y\" b=\"1\" c='&#65;'/></r>", Set({{"b", "2"}}),
       "<r><e a=\"x&amp;y\" b=\"2\" c='A'/></r>"},
      {"a kept value whose blanks reading changed", "<r><e a=\"x\ty\" b=\"1\"/></r>", Set({{"b", "2"}}),
       "<r><e a=\"x y\" b=\"2\"/></r>"},
      {"the spacing of kept attributes over lines", "<r>\r\n\t<e\r\n\t  a = '1'\r\n\t  b='2'\r\n\t  c='3' />\r\n</r>",
       Set({{"b", "5"}}), "<r>\r\n\t<e\r\n\t  a = '1'\r\n\t  b='5'\r\n\t  c='3' />\r\n</r>"},
      {"an attribute added after the last, in its spacing and quotes", "<r>\n<e\n  a='1'\n  b='2'></e>\n</r>",
       Set({{"n", "v"}}), "<r>\n<e\n  a='1'\n  b='2'\n  n='v'></e>\n</r>"},
      {"an element without attributes takes its siblings' quotes", "<r><f a='1'/><e/></r>", Set({{"n", "v"}}),
       "<r><f a='1'/><e n='v'/></r>"},
      {"a sequence that gives every value again changes nothing", "<r>\n  <e t=\"1\"  s='x'   z=\"3\" />\n</r>",
       Put({{"t", "1"}, {"s", "x"}, {"z", "3"}}), "<r>\n  <e t=\"1\"  s='x'   z=\"3\" />\n</r>"},
      {"a sequence that changes the last and adds one in the spacing of the last", "<r>\n  <e t=\"1\"  s='x'   z=\"3\" />\n</r>",
       Put({{"t", "1"}, {"s", "x"}, {"z", "4"}, {"w", "&"}}), "<r>\n  <e t=\"1\"  s='x'   z=\"4\"   w=\"&amp;\" />\n</r>"},
      {"a sequence that drops the middle one", "<r><e t=\"1\" s=\"x\" z=\"3\"></e></r>", Put({{"t", "1"}, {"z", "3"}}),
       "<r><e t=\"1\" z=\"3\"></e></r>"},
      {"a sequence in another order", "<r><e a=\"1\" b=\"2\" c=\"3\"/></r>", Put({{"c", "3"}, {"a", "1"}, {"b", "2"}}),
       "<r><e c=\"3\" a=\"1\" b=\"2\"/></r>"},
      {"namespace declarations stay in place", "<r><e xmlns=\"u\" a=\"1\"/></r>", Put({{"a", "2"}}),
       "<r><e xmlns=\"u\" a=\"2\"/></r>"},
  };
  ExpectTagCases(cases);
}

// A value far longer than the document it is written into, with references in it.
TEST(LayoutWrite, AValueLongerThanTheDocumentIsWrittenWhole) {
  clsXMLParser x;
  ASSERT_TRUE(x.LoadText("<r>\n\t<e a=\"1\"/>\n</r>\n"));
  std::string value, escaped;
  for (int i = 0; i < 100000; ++i) {
    value += i % 1000 == 999 ? "<\"" : "vv";
    escaped += i % 1000 == 999 ? "&lt;&quot;" : "vv";
  }
  ASSERT_TRUE(x.SelectNode("/r/e"));
  ASSERT_TRUE(x.SetNodeAttr(Variant("a"), Variant(value)));
  EXPECT_EQ(x.GetXML(), "<r>\n\t<e a=\"" + escaped + "\"/>\n</r>\n");
  clsXMLParser y;
  ASSERT_TRUE(y.LoadText(x.GetXML()));
  ASSERT_TRUE(y.SelectNode("/r/e"));
  EXPECT_EQ(y.GetNodeAttr(Variant("a")), value);
}

// Every element of a large document changed, its values made longer: each start tag is
// formed anew, everything between them is copied, and nothing is lost when the text
// outgrows the room first taken for it.
TEST(LayoutWrite, EveryElementChangedInALargeDocument) {
  std::string source = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<r>\r\n";
  std::string expected = source;
  for (int s = 0; s < 200; ++s) {
    source += "\t<s n='" + std::to_string(s) + "'>\r\n";
    expected += "\t<s n='" + std::to_string(s) + "' m='&amp;'>\r\n";
    for (int o = 0; o < 50; ++o) {
      const std::string id = std::to_string(s * 50 + o);
      source += "\t\t<o t=\"7\" x=\"" + id + "\" y=\"-1\" />\r\n";
      expected += "\t\t<o t=\"7\" x=\"" + id + id + id + id + "\" y=\"-1\" />\r\n";
    }
    source += "\t</s>\r\n";
    expected += "\t</s>\r\n";
  }
  source += "</r>\r\n";
  expected += "</r>\r\n";
  clsXMLParser x;
  ASSERT_TRUE(x.LoadText(source.substr(3))) << x.GetLastError();
  ASSERT_TRUE(x.SelectNode("/r/s"));
  do {
    ASSERT_TRUE(x.SetNodeAttr(Variant("m"), Variant("&")));
    ASSERT_TRUE(x.Down());
    do {
      const std::string id = x.GetNodeAttr(Variant("x"));
      ASSERT_TRUE(x.BeginNodeAttrs());
      x.PutNodeAttr("t", "7");
      x.PutNodeAttr("x", (id + id + id + id).c_str());
      x.PutNodeAttr("y", "-1");
      x.EndNodeAttrs();
    } while (x.NextNode());
    x.up();
  } while (x.NextNode());
  EXPECT_EQ(x.GetXML(), expected.substr(3));
}

}  // namespace

namespace {

// An attribute sequence is the element's it began on: a cursor gone on to another
// element sets the attribute there, once, and leaves the first element as it was; the
// text written shows exactly what the document holds.
TEST(LayoutWrite, AnAttributeSequenceChangesOnlyTheElementItBeganOn) {
  clsXMLParser x;
  ASSERT_TRUE(x.LoadText("<r>\n  <e a='1' b='2'/>\n  <f a='5'/>\n</r>\n"));
  ASSERT_TRUE(x.SelectNode("/r/e"));
  ASSERT_TRUE(x.BeginNodeAttrs());
  x.PutNodeAttr("a", "1");
  ASSERT_TRUE(x.NextNode());
  x.PutNodeAttr("a", "9");
  x.EndNodeAttrs();
  EXPECT_EQ(x.GetNodeAttrCount(), 1);
  EXPECT_EQ(x.GetNodeAttr(Variant("a")), "9");
  ASSERT_TRUE(x.SelectNode("/r/e"));
  EXPECT_EQ(x.GetNodeAttr(Variant("a")), "1");
  EXPECT_EQ(x.GetNodeAttr(Variant("b")), "2");
  EXPECT_EQ(x.GetXML(), "<r>\n  <e a='1' b='2'/>\n  <f a='9'/>\n</r>\n");
  // A value put again unchanged, with no sequence begun, changes nothing.
  clsXMLParser y;
  ASSERT_TRUE(y.LoadText("<r><e a='1'/></r>"));
  ASSERT_TRUE(y.SelectNode("/r/e"));
  y.PutNodeAttr("a", "1");
  EXPECT_EQ(y.GetNodeAttrCount(), 1);
  EXPECT_EQ(y.GetXML(), "<r><e a='1'/></r>");
}

}  // namespace

namespace {

// An attribute name that ends at its first byte is no name: refused, the text written
// stays one that reads back.
TEST(LayoutWrite, AnAttributeWithoutANameIsRefused) {
  clsXMLParser x;
  ASSERT_TRUE(x.LoadText("<r><e a='1'/></r>"));
  ASSERT_TRUE(x.SelectNode("/r/e"));
  EXPECT_FALSE(x.SetNodeAttr(Variant(std::string("\0b", 2)), Variant("v")));
  EXPECT_TRUE(x.SetNodeAttr(Variant("a"), Variant("2")));
  EXPECT_EQ(x.GetNodeAttrCount(), 1);
  EXPECT_EQ(x.GetXML(), "<r><e a='2'/></r>");
  clsXMLParser y;
  EXPECT_TRUE(y.LoadText(x.GetXML())) << y.GetLastError();
}

}  // namespace

namespace {

// Attributes taken away while a sequence is under way (one deleted, all cleared, the
// element itself deleted) end the sequence: what is put after that is set on the
// current element as it stands, never on an attribute that is gone.
TEST(LayoutWrite, AttributesTakenAwayDuringASequenceEndIt) {
  {
    clsXMLParser x;
    ASSERT_TRUE(x.LoadText("<r><e a='1' b='2'/></r>"));
    ASSERT_TRUE(x.SelectNode("/r/e"));
    ASSERT_TRUE(x.BeginNodeAttrs());
    x.PutNodeAttr("a", "1");
    ASSERT_TRUE(x.DeleteNodeAttr(Variant("b")));
    x.PutNodeAttr("b", "3");
    x.EndNodeAttrs();
    EXPECT_EQ(x.GetNodeAttrCount(), 2);
    EXPECT_EQ(x.GetNodeAttr(Variant("b")), "3");
    EXPECT_EQ(x.GetXML(), "<r><e a='1' b='3'/></r>");
  }
  {
    clsXMLParser x;
    ASSERT_TRUE(x.LoadText("<r><e a='1' b='2'/></r>"));
    ASSERT_TRUE(x.SelectNode("/r/e"));
    ASSERT_TRUE(x.BeginNodeAttrs());
    ASSERT_TRUE(x.ClearNodeAttrs());
    x.PutNodeAttr("a", "7");
    x.EndNodeAttrs();
    EXPECT_EQ(x.GetNodeAttrCount(), 1);
    EXPECT_EQ(x.GetNodeAttr(Variant("a")), "7");
  }
  {
    clsXMLParser x;
    ASSERT_TRUE(x.LoadText("<r><e a='1' b='2'/></r>"));
    ASSERT_TRUE(x.SelectNode("/r/e"));
    ASSERT_TRUE(x.BeginNodeAttrs());
    x.PutNodeAttr("a", "1");
    ASSERT_TRUE(x.DeleteNode("/r/e"));
    ASSERT_TRUE(x.CreateNode("e"));
    x.PutNodeAttr("b", "4");
    x.EndNodeAttrs();
    EXPECT_EQ(x.GetNodeAttrCount(), 1);
    EXPECT_EQ(x.GetNodeAttr(Variant("b")), "4");
  }
}

}  // namespace

namespace {

// Start tags of unusual layouts whose attributes are written again: whatever an
// attribute kept (its spacing, quotes, references, name with a prefix) stays as it
// stands, whatever changed is formed in the layout of the attribute it replaces.
TEST(LayoutWrite, StartTagsOfUnusualLayoutsKeepWhatWasNotChanged) {
  auto twice = [](std::function<void(clsXMLParser&)> first, std::function<void(clsXMLParser&)> second) {
    return [first, second](clsXMLParser& x) {
      first(x);
      second(x);
    };
  };
  const TagCase cases[] = {
      {"blanks of every kind around the equal signs", "<r><e\ta\t=\t\"1\"\n b =  '2'\r\n c= \"3\"/></r>",
       Put({{"a", "1"}, {"b", "5"}, {"c", "3"}}), "<r><e\ta\t=\t\"1\"\n b =  '5'\r\n c= \"3\"/></r>"},
      {"kept values holding '>', '/' and the other quote", "<r><e a=\"x>/y\" b='say \"hi\"' c=\"1\"/></r>",
       Put({{"a", "x>/y"}, {"b", "say \"hi\""}, {"c", "2"}}), "<r><e a=\"x>/y\" b='say \"hi\"' c=\"2\"/></r>"},
      {"a changed value that was read with a reference", "<r><e a=\"&lt;1&gt;\" b=\"2\"/></r>",
       Put({{"a", "<2>"}, {"b", "2"}}), "<r><e a=\"&lt;2&gt;\" b=\"2\"/></r>"},
      {"a kept empty value", "<r><e a=\"\" b='' c=\"1\"/></r>", Put({{"a", ""}, {"b", ""}, {"c", "2"}}),
       "<r><e a=\"\" b='' c=\"2\"/></r>"},
      {"prefixed names of element and attributes", "<r><p:e xmlns:p=\"u\" p:a=\"1\" b=\"2\"/></r>",
       [](clsXMLParser& x) {
         ASSERT_TRUE(x.SelectNode("/r/*"));
         ASSERT_TRUE(x.SetNodeAttr(Variant("p:a"), Variant("7")));
       },
       "<r><p:e xmlns:p=\"u\" p:a=\"7\" b=\"2\"/></r>"},
      {"a sequence after a namespace declaration between the attributes",
       "<r><e a=\"1\" xmlns:q=\"v\" q:b=\"2\" c=\"3\"/></r>", Put({{"a", "1"}, {"q:b", "9"}, {"c", "3"}}),
       "<r><e a=\"1\" xmlns:q=\"v\" q:b=\"9\" c=\"3\"/></r>"},
      {"line ends inside the tag and before its end", "<r>\r\n\t<e\r\n\t\ta=\"1\"\r\n\t\tb=\"2\"\r\n\t/>\r\n</r>",
       Put({{"a", "1"}, {"b", "3"}, {"c", "4"}}),
       "<r>\r\n\t<e\r\n\t\ta=\"1\"\r\n\t\tb=\"3\"\r\n\t\tc=\"4\"\r\n\t/>\r\n</r>"},
      {"the last dropped and one added: the spacing and quotes of the tag's own",
       "<r>\n  <e t='1'  s=\"x\"   z=\"3\" />\n</r>", Put({{"t", "1"}, {"s", "x"}, {"w", "5"}}),
       "<r>\n  <e t='1'  s=\"x\"   w='5' />\n</r>"},
      {"the first dropped and one added", "<r><e a='1' b=\"2\"/></r>", Put({{"b", "2"}, {"c", "3"}}),
       "<r><e b=\"2\" c='3'/></r>"},
      {"every attribute dropped", "<r><e  a=\"1\" b=\"2\" /></r>",
       [](clsXMLParser& x) {
         ASSERT_TRUE(x.SelectNode("/r/e"));
         ASSERT_TRUE(x.ClearNodeAttrs());
       },
       "<r><e /></r>"},
      {"attributes given to an element that had none", "<r><f a='1'/><e></e></r>",
       Put({{"n", "v"}, {"m", "w"}}), "<r><f a='1'/><e n='v' m='w'></e></r>"},
      {"an element with children", "<r>\n\t<e a=\"1\" b=\"2\">\n\t\t<f c=\"3\"/>\n\t</e>\n</r>",
       Put({{"a", "1"}, {"b", "x"}}), "<r>\n\t<e a=\"1\" b=\"x\">\n\t\t<f c=\"3\"/>\n\t</e>\n</r>"},
      {"an attribute added, then changed again", "<r>\n\t<e t=\"7\" s='x'/>\n</r>",
       twice(Put({{"t", "7"}, {"s", "x"}, {"z", "1"}}), Put({{"t", "7"}, {"s", "y"}, {"z", "22"}})),
       "<r>\n\t<e t=\"7\" s='y' z=\"22\"/>\n</r>"},
      {"a value changed back to what it was read as", "<r><e a=\"1\" b=\"2\"/></r>",
       twice(Put({{"a", "5"}, {"b", "2"}}), Put({{"a", "1"}, {"b", "2"}})), "<r><e a=\"1\" b=\"2\"/></r>"},
      {"values longer and shorter in another order", "<r><e a=\"1\" b=\"22\" c=\"333\"/></r>",
       Put({{"c", "3"}, {"a", "1111"}, {"b", "22"}}), "<r><e c=\"3\" a=\"1111\" b=\"22\"/></r>"},
      {"the first and the last set as long as they were, one added after them",
       "<r>\n  <e a='1'  b=\"22\"   c='3'  />\n</r>", Put({{"a", "7"}, {"b", "22"}, {"c", "<"}, {"d", "v"}}),
       "<r>\n  <e a='7'  b=\"22\"   c='&lt;'   d='v'  />\n</r>"},
      {"set one by one, one set back to what it was read as", "<r><e a=\"1\" b=\"2\" c=\"3\"></e></r>",
       Set({{"a", "5"}, {"c", "33"}, {"a", "1"}}), "<r><e a=\"1\" b=\"2\" c=\"33\"></e></r>"},
      {"a set value among kept ones read with references", "<r><e a=\"&amp;\" b=\"2\" c=\"&#65;\"/></r>",
       Set({{"b", "3"}}), "<r><e a=\"&amp;\" b=\"3\" c=\"A\"/></r>"},
      {"set again after one was taken away", "<r><e a=\"1\" b=\"2\" c=\"3\"/></r>",
       twice(Put({{"a", "1"}, {"c", "3"}}), Set({{"c", "4"}})), "<r><e a=\"1\" c=\"4\"/></r>"},
  };
  ExpectTagCases(cases);
}

}  // namespace

namespace {

// Two cursors on the element "/r/e" of the same text.
::testing::AssertionResult OnSameElement(const char* source, clsXMLParser& a, clsXMLParser& b) {
  for (clsXMLParser* p : {&a, &b})
    if (!p->LoadText(source) || !p->SelectNode("/r/e")) return ::testing::AssertionFailure() << "no /r/e in " << source;
  return ::testing::AssertionSuccess();
}

// Two cursors on the same element left it alike: the same text and the same attributes.
void ExpectSameElement(const clsXMLParser& expected, const clsXMLParser& got) {
  EXPECT_EQ(got.GetXML(), expected.GetXML());
  std::string a, b;
  expected.ForEachNodeAttr([&](const char* n, const char* v) { a += std::string(n) + "=" + v + ";"; });
  got.ForEachNodeAttr([&](const char* n, const char* v) { b += std::string(n) + "=" + v + ";"; });
  EXPECT_EQ(b, a);
}

// An attribute sequence given at once leaves the element, and the text written, as the
// same sequence put one attribute after another does.
TEST(LayoutWrite, ASequenceGivenAtOnceWritesWhatOneByOneWrites) {
  using List = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* source;
    List attrs;
  } cases[] = {
      {"<r>\n  <e t=\"1\"  s='x'   z=\"3\" />\n</r>", {{"t", "1"}, {"s", "x"}, {"z", "3"}}},
      {"<r>\n  <e t=\"1\"  s='x'   z=\"3\" />\n</r>", {{"t", "1"}, {"s", "y"}, {"z", "4"}, {"w", "&"}}},
      {"<r><e t=\"1\" s=\"x\" z=\"3\"></e></r>", {{"t", "1"}, {"z", "3"}}},
      {"<r><e a=\"1\" b=\"2\" c=\"3\"/></r>", {{"c", "3"}, {"a", "1"}, {"b", "2"}}},
      {"<r><e xmlns=\"u\" a=\"1\" xmlns:p=\"v\" p:b=\"2\"/></r>", {{"a", "2"}, {"p:b", "2"}, {"", "dropped"}}},
      {"<r><e a=\"1\" b=\"2\"/></r>", {}},
      {"<r><f a='1'/><e/></r>", {{"n", "v"}, {"m", "<'\">"}}},
      {"<r><e a=\"x\" b=\"22\"/></r>", {{"a", "a value longer than any the element had"}, {"b", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    clsXMLParser one, once;
    ASSERT_TRUE(OnSameElement(c.source, one, once));
    ASSERT_TRUE(one.BeginNodeAttrs());
    std::vector<clsXMLParser::AttrText> list;
    for (const auto& [n, v] : c.attrs) {
      one.PutNodeAttr(n.c_str(), v.c_str());
      list.push_back({n.c_str(), v.c_str(), v.size()});
    }
    one.EndNodeAttrs();
    ASSERT_TRUE(once.SetNodeAttrs(list.data(), list.size()));
    ExpectSameElement(one, once);
  }
  // Without a current element, nothing is set.
  clsXMLParser none;
  EXPECT_FALSE(none.SetNodeAttrs(nullptr, 0));
}

}  // namespace

namespace {

// The attributes handed to the writer one at a time, numbers as numbers, leave the
// element and the text written as the same sequence of texts given at once does: a
// number is set only where its decimal differs from the text there (a leading zero, a
// "-0", a sign or anything after the digits differ; so does a value past 32 bits).
TEST(LayoutWrite, NumbersHandedToTheWriterAreComparedAsTheirDecimal) {
  struct Given {
    const char* name;
    bool number;
    int32_t n;
    const char* text;
  };
  const struct {
    const char* source;
    std::vector<Given> attrs;
  } cases[] = {
      {"<r>\n  <e t=\"1\"  s='x'   z=\"30\" />\n</r>", {{"t", true, 1, ""}, {"s", false, 0, "x"}, {"z", true, 30, ""}}},
      {"<r><e t=\"1\" z=\"30\"/></r>", {{"t", true, 1, ""}, {"z", true, 3, ""}}},
      {"<r><e t=\"01\" z=\"-0\" y=\"+5\"/></r>", {{"t", true, 1, ""}, {"z", true, 0, ""}, {"y", true, 5, ""}}},
      {"<r><e a=\"-2147483648\" b=\"2147483647\" c=\"4294967297\"/></r>",
       {{"a", true, INT32_MIN, ""}, {"b", true, INT32_MAX, ""}, {"c", true, 1, ""}}},
      {"<r><e a=\"5x\" b=\"\" c=\"-\" d=\"12345678901\"/></r>",
       {{"a", true, 5, ""}, {"b", true, 0, ""}, {"c", true, 0, ""}, {"d", true, -1, ""}}},
      {"<r><e xmlns=\"u\" t=\"7\"/></r>", {{"t", true, 7, ""}, {"z", true, -12, ""}}},
      {"<r><e t=\"7\" z=\"1\"/></r>", {{"t", true, 7, ""}, {"s", false, 0, "SS_X"}, {"z", true, 1, ""}}},
      {"<r><f a='1'/><e/></r>", {{"n", true, 42, ""}, {"", true, 1, ""}, {"m", false, 0, "<'\">"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    clsXMLParser texts, parts;
    ASSERT_TRUE(OnSameElement(c.source, texts, parts));
    std::vector<std::string> values;
    for (const Given& g : c.attrs) values.push_back(g.number ? std::to_string(g.n) : g.text);
    std::vector<clsXMLParser::AttrText> list;
    for (size_t i = 0; i < values.size(); ++i) list.push_back({c.attrs[i].name, values[i].c_str(), values[i].size()});
    ASSERT_TRUE(texts.SetNodeAttrs(list.data(), list.size()));
    clsXMLParser::AttrWriter w = parts.WriteNodeAttrs();
    ASSERT_TRUE(w);
    for (const Given& g : c.attrs) {
      if (g.number)
        w.Number(g.name, g.n);
      else
        w.Text(g.name, g.text, std::strlen(g.text));
    }
    w.Finish();
    ExpectSameElement(texts, parts);
  }
  // Without a current element there is no writer.
  clsXMLParser none;
  EXPECT_FALSE(none.WriteNodeAttrs());
}

}  // namespace

namespace {

// One attribute set by its name (the others not given) leaves the element and the text
// written as the whole sequence does with every other attribute given as it stands; an
// attribute the element lacks, or a namespace declaration, is not found and nothing
// changes.
TEST(LayoutWrite, AnAttributeSetByNameWritesWhatTheWholeSequenceWrites) {
  const struct {
    const char* source;
    const char* name;
    bool number;
    int32_t n;
    const char* text;
    bool found;
  } cases[] = {
      {"<r>\n  <e t=\"1\"  s='x'   z=\"30\" />\n</r>", "z", true, 31, "", true},
      {"<r>\n  <e t=\"1\"  s='x'   z=\"30\" />\n</r>", "z", true, 30, "", true},
      {"<r>\n  <e t=\"1\"  s='x'   z=\"30\" />\n</r>", "s", false, 0, "y<", true},
      {"<r><e xmlns=\"u\" t=\"7\" xmlns:k=\"v\" k:z=\"01\"/></r>", "k:z", true, 1, "", true},
      {"<r><e t=\"7\" s=\"a&amp;b\"/></r>", "s", false, 0, "a&b", true},
      {"<r><e t=\"7\" z=\"1\" z=\"2\"/></r>", "z", true, 3, "", true},
      {"<r><e t=\"7\"/></r>", "z", true, 1, "", false},
      {"<r><e xmlns=\"u\" t=\"7\"/></r>", "xmlns", false, 0, "w", false},
      {"<r><e t=\"7\"/></r>", "", false, 0, "w", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.name);
    clsXMLParser texts, named;
    ASSERT_TRUE(OnSameElement(c.source, texts, named));
    const std::string value = c.number ? std::to_string(c.n) : c.text;
    // The whole sequence: every attribute as it stands, the first of the name set.
    std::vector<std::pair<std::string, std::string>> now;
    bool set = false;
    texts.ForEachNodeAttr([&](const char* n, const char* v) {
      if (kzxml::IsNamespaceDecl(n)) return;
      const bool target = !set && std::string(n) == c.name;
      set = set || target;
      now.emplace_back(n, target ? value : v);
    });
    std::vector<clsXMLParser::AttrText> list;
    for (const auto& [n, v] : now) list.push_back({n.c_str(), v.c_str(), v.size()});
    ASSERT_TRUE(texts.SetNodeAttrs(list.data(), list.size()));

    clsXMLParser::AttrWriter w = named.WriteNodeAttrs();
    ASSERT_TRUE(w);
    const bool found = c.number ? w.SetNamedNumber(c.name, c.n) : w.SetNamed(c.name, c.text, std::strlen(c.text));
    EXPECT_EQ(found, c.found);
    ExpectSameElement(texts, named);
    if (!c.found) { EXPECT_EQ(named.GetXML().find(c.source) != std::string::npos, true) << named.GetXML(); }
  }
}

}  // namespace

namespace {

// An element that only had values set is written from the values listed under it; one
// that also gained and lost an attribute (so it is formed by reading its tag) is written
// the same, whatever the order the values were set in, the tag's layout or its content.
TEST(LayoutWrite, ValuesSetAloneWriteWhatAReadTagWrites) {
  using Sets = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* source;
    Sets sets;
    bool child;  // a child added to the element after the values
  } cases[] = {
      {"<r><e a=\"1\" b=\"2\" c=\"3\"/></r>", {{"c", "9"}, {"a", "8"}}, false},
      {"<r><e a=\"1\" b=\"2\" c=\"3\"/></r>", {{"a", "8"}, {"c", "99"}, {"b", ""}}, false},
      {"<r><e a=\"1\" b=\"2\" c=\"3\"/></r>", {{"b", "2"}}, false},
      {"<r><e a=\"1\" b=\"2\" c=\"3\"/></r>", {{"b", "5"}, {"b", "2"}, {"c", "<&>"}}, false},
      {"<r>\n  <e a='1'  b=\"x>/y\"   c='3'   />\n</r>", {{"a", "7"}}, false},
      {"<r>\n  <e a='1'  b=\"x>/y\"   c='3'   />\n</r>", {{"c", "'"}}, true},
      {"<r><e a=\"1\" b=\"2\"></e></r>", {{"b", "22"}}, true},
      {"<r><e a=\"1\" b=\"2\">text</e></r>", {{"a", ""}}, false},
      {"<r><e xmlns:p=\"u\" p:a=\"1\" b=\"2\"/></r>", {{"p:a", "3"}}, false},
      {"<r><e a=\"&amp;\" b=\"2\"/></r>", {{"b", "3"}}, false},
      {"<r><e\n a=\"1\"\n b=\"2\"/></r>", {{"a", "3"}}, false},
      {"<r><e a=\"1\" b=\"\" /></r>", {{"a", "3"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    clsXMLParser listed, read;
    ASSERT_TRUE(OnSameElement(c.source, listed, read));
    ASSERT_TRUE(read.AppendNodeAttr("zz", "1"));
    ASSERT_TRUE(read.DeleteNodeAttr(Variant("zz")));
    for (clsXMLParser* x : {&listed, &read}) {
      for (const auto& [n, v] : c.sets) ASSERT_TRUE(x->SetNodeAttr(Variant(n), Variant(v)));
      if (c.child) { ASSERT_TRUE(x->CreateNode("f")); }
    }
    EXPECT_EQ(listed.GetXML(), read.GetXML());
    clsXMLParser again;
    EXPECT_TRUE(again.LoadText(listed.GetXML())) << listed.GetXML();
  }
}

}  // namespace

namespace {

// A value that reading changed (a reference, a tab or a line end in the text) anywhere
// in a tag of any length keeps a value set elsewhere in the tag from being written by
// copying the tag around it: the tag comes out as one read again forms it. Each such
// byte is put at every place of a tag long enough to be looked at in pieces, and tags
// of every length up to past that carry none.
TEST(LayoutWrite, AValueChangedByReadingIsFoundAnywhereInALongTag) {
  struct Source {
    std::string text;
    std::string trace;
  };
  std::vector<Source> sources;
  for (const char* changed : {"&#65;", "&apos;", "\t", "\n", "\r\n"}) {
    for (size_t before = 0; before <= 40; ++before) {
      const std::string a = std::string(before, 'p') + changed + std::string(40 - before, 'q');
      sources.push_back({"<r><e a=\"" + a + "\" b=\"1\" c=\"2\"/></r>", std::to_string(before) + " before"});
      sources.push_back({"<r><e b=\"1\" c=\"2\" a=\"" + a + "\"/></r>", std::to_string(before) + " after"});
    }
  }
  for (size_t length = 0; length <= 70; ++length)
    sources.push_back({"<r><e b=\"1\" a=\"" + std::string(length, 'v') + "\" c='2'  /></r>", "plain"});
  for (const Source& s : sources) {
    SCOPED_TRACE(s.trace + ": " + s.text);
    clsXMLParser listed, read;
    ASSERT_TRUE(OnSameElement(s.text.c_str(), listed, read));
    ASSERT_TRUE(read.AppendNodeAttr("zz", "1"));
    ASSERT_TRUE(read.DeleteNodeAttr(Variant("zz")));
    for (clsXMLParser* x : {&listed, &read}) ASSERT_TRUE(x->SetNodeAttr(Variant("b"), Variant("77")));
    EXPECT_EQ(listed.GetXML(), read.GetXML());
  }
}

}  // namespace

namespace {

// An element whose children changed is written up to its end tag as read, wherever in
// its content a value holds what closes a tag ("/>", '>') or a quote of the other
// kind: each child before it at every place in the pieces the content is looked at in.
TEST(LayoutWrite, AChangedElementFindsItsEndPastValuesThatLookLikeTagEnds) {
  for (const char* tricky : {">", "/>", "'>", "\"/>"}) {
    for (size_t before = 0; before <= 34; ++before) {
      const bool single = tricky[0] == '"';
      const std::string quote = single ? "'" : "\"";
      const std::string source = "<r>\n\t<p>\n\t\t<c a=" + quote + std::string(before, 'v') + tricky + quote +
                                 " b='1' />\n\t\t<c>\n\t\t\t<d e=" + quote + tricky + quote + "/>\n\t\t</c>\n\t\t<g/>\n\t</p>\n</r>";
      SCOPED_TRACE(source);
      clsXMLParser x;
      ASSERT_TRUE(x.LoadText(source)) << x.GetLastError();
      ASSERT_TRUE(x.SelectNode("/r/p"));
      ASSERT_TRUE(x.DeleteNode("g"));
      ASSERT_TRUE(x.SelectNode("/r/p"));
      ASSERT_TRUE(x.CreateNode("n"));
      const std::string text = x.GetXML();
      // What stood before the child taken away stays, the new one takes its place.
      const size_t kept = source.find("\n\t\t<g/>");
      const std::string end = "\n\t</p>\n</r>";
      ASSERT_GE(text.size(), kept + end.size());
      EXPECT_EQ(text.substr(0, kept), source.substr(0, kept));
      EXPECT_EQ(text.substr(text.size() - end.size()), end);
      const std::string added = text.substr(kept, text.size() - end.size() - kept);
      EXPECT_EQ(added.rfind("\n\t\t<n", 0), 0u) << added;
      EXPECT_EQ(added.find('<', 4), std::string::npos) << added;
    }
  }
}

}  // namespace
