// Walking a document's attributes and nodes in place: the walk reads what the library's own calls
// read, through every change the cursor makes to attributes, and it is the walk the
// library in use gets (else the layout tests would test only the calls).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XMLAttrWalk.h"

namespace {

std::vector<std::string> ByCalls(pugi::xml_node e) {
  std::vector<std::string> out;
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
    out.push_back(std::string(a.name()) + "=" + a.value());
  return out;
}

std::vector<std::string> InPlace(pugi::xml_node e) {
  std::vector<std::string> out;
  for (kzxml::Attr a = kzxml::Attr::First(e); a; a = a.next()) {
    out.push_back(std::string(a.name()) + "=" + a.value());
  }
  return out;
}

TEST(AttrWalk, ReadsWhatTheLibraryReadsThroughEveryChange) {
  EXPECT_TRUE(kzxml::AttrRecordsReadable());
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<r><e a='1' b='&lt;x&gt;' c='' xmlns:p='u' p:d='4'/><f/></r>"));
  pugi::xml_node e = doc.child("r").child("e");
  pugi::xml_node f = doc.child("r").child("f");
  EXPECT_EQ(InPlace(e), ByCalls(e));
  EXPECT_FALSE(kzxml::Attr::First(f));
  EXPECT_FALSE(kzxml::Attr::First(pugi::xml_node()));
  EXPECT_STREQ(kzxml::Attr().name(), "");
  EXPECT_STREQ(kzxml::Attr().value(), "");
  EXPECT_FALSE(kzxml::Attr().next());
  e.attribute("a").set_value("a value far longer than the one read, so that it goes elsewhere");
  e.attribute("b").set_value("");
  e.remove_attribute("c");
  e.append_attribute("n").set_value("new");
  e.prepend_attribute("m").set_value("first");
  f.append_attribute("only").set_value("1");
  EXPECT_EQ(InPlace(e), ByCalls(e));
  EXPECT_EQ(InPlace(f), ByCalls(f));
  while (e.first_attribute()) e.remove_attribute(e.first_attribute());
  EXPECT_FALSE(kzxml::Attr::First(e));
}

// Each node of the subtree as type, name and attributes, and the way back up from the
// last node reached, read one way or the other.
std::string NodesByCalls(pugi::xml_node n) {
  std::string out = std::to_string(n.type()) + n.name() + "(";
  for (const std::string& a : ByCalls(n)) out += a + ";";
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) out += NodesByCalls(c);
  return out + ")";
}

std::string NodesInPlace(kzxml::Node n) {
  std::string out = std::to_string(n.type()) + n.name() + "(";
  for (kzxml::Attr a = n.firstAttribute(); a; a = a.next()) out += std::string(a.name()) + "=" + a.value() + ";";
  for (kzxml::Node c = n.firstChild(); c; c = c.nextSibling()) out += NodesInPlace(c);
  return out + ")";
}

TEST(NodeWalk, ReadsWhatTheLibraryReadsThroughEveryChange) {
  EXPECT_TRUE(kzxml::NodeRecordsReadable());
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<?p x?><!--c--><r a='1'><e b='2'>t</e><!--d--><f/><![CDATA[z]]></r>",
                              pugi::parse_default | pugi::parse_comments | pugi::parse_pi));
  EXPECT_EQ(NodesInPlace(kzxml::Node(doc)), NodesByCalls(doc));
  pugi::xml_node r = doc.child("r");
  r.append_child("g").append_attribute("h").set_value("3");
  r.prepend_move(r.child("f"));
  r.remove_child("e");
  r.set_name("a name longer than the one read");
  EXPECT_EQ(NodesInPlace(kzxml::Node(doc)), NodesByCalls(doc));
  const kzxml::Node g(r.child("g"));
  EXPECT_EQ(g.parent().Handle(), r);
  EXPECT_EQ(g.parent().parent().Handle(), doc);
  EXPECT_FALSE(kzxml::Node(doc).parent());
  EXPECT_FALSE(g.firstChild());
  EXPECT_FALSE(g.nextSibling());
  EXPECT_FALSE(kzxml::Node().firstChild());
  EXPECT_FALSE(kzxml::Node().firstAttribute());
  EXPECT_EQ(kzxml::Node().type(), pugi::node_null);
  EXPECT_STREQ(kzxml::Node().name(), "");
}

// The first attribute of a name found in the records is the library's first of that
// name, among names that share their first bytes, namespaces and repeats.
TEST(AttrWalk, FindsTheFirstAttributeOfAName) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<e xmlns='u' x='1' xy='2' xmlns:k='v' k:x='3' zz='4' z='5' z='6' y=''/>"));
  pugi::xml_node e = doc.child("e");
  for (const char* name : {"x", "xy", "xmlns", "xmlns:k", "k:x", "k", "z", "zz", "zzz", "y", "q", "X"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kzxml::Attr::FirstNamed(e, name).Handle(), e.attribute(name));
  }
  EXPECT_FALSE(kzxml::Attr::FirstNamed(pugi::xml_node(), "x"));
  EXPECT_FALSE(kzxml::Attr::FirstNamed(e.append_child("f"), "x"));
}

}  // namespace
