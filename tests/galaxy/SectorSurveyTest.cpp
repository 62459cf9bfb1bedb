// What opening a map learns of its sectors before any object is made: the gate type, the
// survey of several sectors side by side, and the open that reads the gates it found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixture.h"
#include "galaxy/model/GalaxySectorSurvey.h"

using galtest::MapTest;

namespace {

TEST(GateType, ReadsTheTypeAsANumber) {
  struct Case {
    const char* type;
    bool gate;
  } cases[] = {
      {"18", true},          {"018", true},        {"18.0", true},        {"0000000018", true},  // past nine digits
      {"1", false},          {"180", false},       {"-18", false},        {"", false},
      {"x", false},          {"18x", false},       {"999999999999", false}, {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(mdlGalaxy::IsGateType(c.type), c.gate) << (c.type ? c.type : "(null)");
}

TEST(GateType, TheTypeIsTheAttributeNamedLowerCaseT) {
  pugi::xml_document d;
  ASSERT_TRUE(d.load_string("<r><o s=\"a\" t=\"18\" t2=\"1\"/><o T=\"18\"/><o ti=\"18\"/><o/><o t=\"\"/></r>"));
  std::vector<std::string> types;
  for (pugi::xml_node o : d.document_element().children()) {
    const std::string_view t = mdlGalaxy::TypeAttribute(o);
    types.push_back(t.data() ? std::string(t) : "(none)");
  }
  EXPECT_EQ(types, (std::vector<std::string>{"18", "(none)", "(none)", "(none)", ""}));
}

// The element children of the document's root, as the map's sectors.
std::vector<pugi::xml_node> SectorsOf(const pugi::xml_document& d) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node n : d.document_element().children())
    if (n.type() == pugi::node_element) out.push_back(n);
  return out;
}

// The `s` of each gate found.
std::vector<std::string> GateNames(const mdlGalaxy::SectorSurvey& s) {
  std::vector<std::string> out;
  for (pugi::xml_node g : s.gates) out.push_back(g.attribute("s").value());
  return out;
}

TEST(SectorSurvey, FindsGatesAndCountsTheRest) {
  struct Case {
    const char* name;
    const char* sector;
    std::vector<std::string> gates;
    size_t unread;
  } cases[] = {
      {"empty", "<o t=\"1\"/>", {}, 0},
      {"text and a comment only", "<o t=\"1\">x<!-- c --></o>", {}, 0},
      {"gates first, between and last",
       "<o t=\"1\"><o t=\"18\" s=\"a\"/><o t=\"7\"/>text<o t=\"18\" s=\"b\"><o t=\"7\"/></o><!-- c --><o t=\"2\"/>"
       "<o s=\"c\" t=\"18\"/></o>",
       {"a", "b", "c"},
       2},
      {"a dock with three groups of three wares",
       "<o t=\"1\"><o t=\"5\"><o t=\"23\"><o/><o/><o/></o><o t=\"23\"><o/><o/><o/></o><o t=\"23\"><o/><o/><o/></o></o>"
       "</o>",
       {},
       13},
      {"no type, another name, a type of another case",
       "<o t=\"1\"><o/><x t=\"18\" s=\"x\"/><o T=\"18\"/><o t=\"7\">t<!-- c --></o></o>",
       {"x"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string((std::string("<universe>") + c.sector + "</universe>").c_str(),
                              pugi::parse_default | pugi::parse_comments));
    const auto surveys = mdlGalaxy::SurveySectors(SectorsOf(d), 62);
    ASSERT_EQ(surveys.size(), 1u);
    EXPECT_EQ(GateNames(surveys[0]), c.gates);
    EXPECT_EQ(surveys[0].unread, c.unread);
    EXPECT_FALSE(surveys[0].deep());
  }
}

// `levels` elements nested in one another.
std::string Nest(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) open += "<o t=\"23\">", close += "</o>";
  return open + close;
}

TEST(SectorSurvey, AChildHoldingMoreThanTheRoomIsTooDeep) {
  constexpr int32_t kRoom = 3;
  struct Case {
    int levels;  // of the child and what it holds
    bool deep;
  } cases[] = {{kRoom, false}, {kRoom + 1, false}, {kRoom + 2, true}, {200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    pugi::xml_document d;
    const std::string text = "<universe><o t=\"1\"><o t=\"18\" s=\"before\"/>" + Nest(c.levels) +
                             "<o t=\"18\" s=\"after\"/></o></universe>";
    ASSERT_TRUE(d.load_string(text.c_str()));
    const auto surveys = mdlGalaxy::SurveySectors(SectorsOf(d), kRoom);
    EXPECT_EQ(surveys[0].deep(), c.deep);
    // A walk stops at the child too deep: what follows it is not surveyed.
    const std::vector<std::string> found =
        c.deep ? std::vector<std::string>{"before"} : std::vector<std::string>{"before", "after"};
    EXPECT_EQ(GateNames(surveys[0]), found);
    if (!c.deep) { EXPECT_EQ(surveys[0].unread, static_cast<size_t>(c.levels)); }
  }
}

// A sector of `ships` ships with a gate after every `every`-th (none when 0), and a dock
// as its `dock`-th child (none when 0).
std::string SectorText(int n, int ships, int every, int dock) {
  std::string s = "<o t=\"1\" x=\"" + std::to_string(n) + "\">";
  for (int i = 1; i <= ships; ++i) {
    if (i == dock) s += "<o t=\"5\"><o t=\"23\"><o t=\"16\"/></o></o>";
    s += "<o t=\"7\" s=\"SS_" + std::to_string(i) + "\"/>";
    if (every && i % every == 0) s += "<o t=\"18\" s=\"" + std::to_string(n) + "." + std::to_string(i) + "\"/>";
    if (i % 4 == 0) s += "<!-- c -->";
  }
  return s + "</o>";
}

// Sectors of different lengths, more than are walked side by side, one of them too deep:
// each is surveyed as it would be alone.
TEST(SectorSurvey, SectorsSurveyedTogetherAsEachAlone) {
  const int shapes[][3] = {{9, 2, 0}, {0, 0, 0}, {1, 1, 0}, {30, 7, 12}, {3, 0, 2}, {12, 5, 0},
                           {2, 1, 1}, {17, 4, 9}, {5, 5, 0}, {40, 13, 0}, {6, 3, 6}};
  std::string text = "<universe>";
  for (int n = 0; n < static_cast<int>(std::size(shapes)); ++n) {
    text += SectorText(n, shapes[n][0], shapes[n][1], shapes[n][2]);
    if (n == 6) text += "<!-- between -->";
    if (n == 8) text += "<o t=\"1\"><o t=\"18\" s=\"deep.1\"/>" + Nest(5) + "<o t=\"18\" s=\"deep.2\"/></o>";
  }
  text += "</universe>";
  pugi::xml_document d;
  ASSERT_TRUE(d.load_string(text.c_str(), pugi::parse_default | pugi::parse_comments));
  const std::vector<pugi::xml_node> sectors = SectorsOf(d);
  ASSERT_EQ(sectors.size(), std::size(shapes) + 1);
  const auto together = mdlGalaxy::SurveySectors(sectors, 3);
  ASSERT_EQ(together.size(), sectors.size());
  size_t gates = 0, deep = 0;
  for (size_t i = 0; i < sectors.size(); ++i) {
    SCOPED_TRACE(i);
    const auto alone = mdlGalaxy::SurveySectors({sectors[i]}, 3);
    EXPECT_EQ(GateNames(together[i]), GateNames(alone[0]));
    EXPECT_EQ(together[i].unread, alone[0].unread);
    EXPECT_EQ(together[i].deep(), alone[0].deep());
    gates += together[i].gates.size();
    deep += together[i].deep();
  }
  EXPECT_EQ(GateNames(together[3]), (std::vector<std::string>{"3.7", "3.14", "3.21", "3.28"}));
  EXPECT_EQ(together[3].unread, 30u + 3u);  // the ships and the dock with its group and ware
  EXPECT_EQ(GateNames(together[9]), (std::vector<std::string>{"deep.1"}));
  EXPECT_TRUE(together[9].deep());
  EXPECT_EQ(gates, 4u + 0u + 1u + 4u + 0u + 2u + 2u + 4u + 1u + 1u + 3u + 2u);  // deep.2 not reached
  EXPECT_EQ(deep, 1u);
}

// The open reads each sector's own gates, in document order, however many sectors are
// surveyed together and whatever stands between them.
TEST_F(MapTest, EachSectorOpensWithItsOwnGates) {
  std::string text = "<universe>\n";
  const int gatesOf[] = {1, 0, 3, 2, 0, 5, 1, 4, 0, 2};
  for (int n = 0; n < static_cast<int>(std::size(gatesOf)); ++n) {
    text += "<o t=\"1\" x=\"" + std::to_string(n) + "\" y=\"0\">";
    for (int i = 0; i < 3 * n + 1; ++i) text += "<o t=\"7\"/>";
    for (int g = 0; g < gatesOf[n]; ++g) text += "<o t=\"18\" s=\"" + std::to_string(g) + "\" gid=\"" + std::to_string(n) + "\"/><o t=\"17\"/>";
    text += "</o>\n";
    if (n % 3 == 1) text += "<!-- a comment -->text\n";
  }
  text += "</universe>\n";
  Load(text);
  ASSERT_EQ(doc->Sectors.Count(), static_cast<int32_t>(std::size(gatesOf)));
  int32_t id = 0;
  for (int n = 0; n < static_cast<int>(std::size(gatesOf)); ++n) {
    SCOPED_TRACE(n);
    GalaxyObjectPtr sector = Sector(n + 1);
    EXPECT_EQ(sector->x(), n);
    EXPECT_EQ(sector->id, ++id);  // a sector, then its gates, then the next sector
    ASSERT_EQ(sector->Childs.Count(), gatesOf[n]);
    for (int g = 0; g < gatesOf[n]; ++g) {
      GalaxyObjectPtr gate = Child(sector, g + 1);
      EXPECT_EQ(gate->id, ++id);
      EXPECT_EQ(kz::CStr(gate->subtype()), std::to_string(g));
      EXPECT_EQ(kz::CStr(gate->NamedProperty("gid")), std::to_string(n));
    }
  }
  for (const GalaxyObjectPtr& s : doc->Sectors) ASSERT_TRUE(doc->LoadSectorChildren(s)) << doc->GetLastError();
  EXPECT_EQ(Sector(10)->Childs.Count(), 3 * 9 + 1 + 2 * 2);
}

// Failures come in document order as before: a gate that fails in an early sector stops
// the open there; a child too deep anywhere refuses the whole map.
TEST_F(MapTest, OpeningStopsWhereTheFirstSectorFails) {
  auto map = [](int badGateIn, int deepIn) {
    std::string text = "<universe>";
    for (int n = 0; n < 7; ++n) {
      text += "<o t=\"1\" x=\"" + std::to_string(n) + "\"><o t=\"7\"/>";
      text += n == badGateIn ? "<o t=\"18\" x=\"3000000000\"/>" : "<o t=\"18\"/>";
      if (n == deepIn) text += Nest(clsGalaxyObject::kMaxDepth);
      text += "</o>";
    }
    return text + "</universe>";
  };
  const std::string path = galtest::TempPath("fails.xml");
  struct Case {
    int badGateIn, deepIn;
    const char* error;
    int32_t sectorsRead;
  } cases[] = {
      {2, -1, "Failed to load object: Overflow", 2},
      {5, -1, "Failed to load object: Overflow", 5},
      {-1, 5, "Failed to load object: Objects are nested deeper than 64 levels.", 0},
      {1, 6, "Failed to load object: Objects are nested deeper than 64 levels.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.badGateIn) + " " + std::to_string(c.deepIn));
    doc = std::make_shared<clsGalaxyParser>();
    galtest::WriteBytes(path, map(c.badGateIn, c.deepIn));
    EXPECT_FALSE(doc->ParseFile(path));
    EXPECT_EQ(doc->GetLastError(), c.error);
    EXPECT_EQ(doc->Sectors.Count(), c.sectorsRead);
  }
}

}  // namespace
