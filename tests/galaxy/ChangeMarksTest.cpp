// What a save writes of each object: only the values set since the element was last in
// step with the properties, or every property. The marks follow every kind of edit, and a
// save that writes only the marked values gives the bytes a save writing every property
// of the objects edited gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MapFixture.h"
#include "galaxy/model/GalaxyChangeMarks.h"

using galtest::MapTest;
using kz::Variant;

namespace {

// One step on the marks.
enum class Step { kSet0, kSet3, kSetPastMarked, kReshape, kWrote, kSaved, kDirtyTrue, kDirtyFalse };

// Each case replays its steps on a fresh GalaxyChangeMarks and then checks three things: what
// Next() says the next save writes, the mark bits when that is kMarked, and the bool the marks
// convert to. Position n marks bit 1 << n. ValueSet(0) gives 1, ValueSet(3) gives 8, and both
// together give 9. Setting position 3 twice still gives 8, because a bit is set only once.
TEST(GalaxyChangeMarks, EachEditDecidesWhatTheNextSaveWrites) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    GalaxyWrite next;
    // Compared only when next is kMarked; the kAll and kNone rows carry 0 here.
    uint16_t marked;
    bool dirty;
  } cases[] = {
      {"new object", {}, GalaxyWrite::kAll, 0, true},
      {"read (Dirty = false)", {Step::kDirtyFalse}, GalaxyWrite::kNone, 0, false},
      {"read, then a value set", {Step::kDirtyFalse, Step::kSet0}, GalaxyWrite::kAll, 1, true},
      {"saved", {Step::kSaved}, GalaxyWrite::kNone, 0, false},
      {"saved, a value set", {Step::kSaved, Step::kSet3}, GalaxyWrite::kMarked, 8, true},
      {"saved, two values set", {Step::kSaved, Step::kSet0, Step::kSet3}, GalaxyWrite::kMarked, 9, true},
      {"saved, the same value set twice", {Step::kSaved, Step::kSet3, Step::kSet3}, GalaxyWrite::kMarked, 8, true},
      {"saved, a value past the marks", {Step::kSaved, Step::kSetPastMarked}, GalaxyWrite::kAll, 0, true},
      {"saved, a property added or removed", {Step::kSaved, Step::kSet0, Step::kReshape}, GalaxyWrite::kAll, 0, true},
      {"saved, Dirty set from outside", {Step::kSaved, Step::kSet0, Step::kDirtyTrue}, GalaxyWrite::kAll, 0, true},
      {"saved, a value set, Dirty cleared from outside", {Step::kSaved, Step::kSet0, Step::kDirtyFalse},
       GalaxyWrite::kNone, 0, false},
      {"... then another value set", {Step::kSaved, Step::kSet0, Step::kDirtyFalse, Step::kSet3}, GalaxyWrite::kAll,
       8, true},
      {"written, not saved", {Step::kSet0, Step::kWrote}, GalaxyWrite::kMarked, 0, true},
      {"written, a value set", {Step::kWrote, Step::kSet3}, GalaxyWrite::kMarked, 8, true},
      {"written, then saved", {Step::kSet0, Step::kWrote, Step::kSaved}, GalaxyWrite::kNone, 0, false},
      {"read, written (not in step before)", {Step::kDirtyFalse, Step::kSet0, Step::kWrote}, GalaxyWrite::kMarked, 0,
       true},
  };
  // SCOPED_TRACE puts the case name on any failure inside the loop, since every case runs the same
  // checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalaxyChangeMarks m;
    for (Step s : c.steps) {
      switch (s) {
        // Positions 0 and 3 stand for two different properties; the rows above expect their bits 1
        // and 8.
        case Step::kSet0: m.ValueSet(0); break;
        case Step::kSet3: m.ValueSet(3); break;
        // kMarkable is the first position with no bit of its own. The case that uses it expects
        // kAll with no marks left, so a set the bits cannot hold falls back to writing every
        // property.
        case Step::kSetPastMarked: m.ValueSet(GalaxyChangeMarks::kMarkable); break;
        // A property added or removed is replayed as Dirty set to true from outside, the same as
        // kDirtyTrue. Both rows expect kAll with the marks cleared.
        case Step::kReshape: m = true; break;
        case Step::kWrote: m.Wrote(); break;
        case Step::kSaved: m.Saved(); break;
        case Step::kDirtyTrue: m = true; break;
        // Assigning false replays a read or an outside clear. The rows expect kNone and not dirty
        // afterwards. A value set after that gives kAll, not kMarked, because the element was not
        // in step when the clear came.
        case Step::kDirtyFalse: m = false; break;
      }
    }
    EXPECT_EQ(m.Next(), c.next);
    if (c.next == GalaxyWrite::kMarked) { EXPECT_EQ(m.Marked(), c.marked); }
    EXPECT_EQ(static_cast<bool>(m), c.dirty);
  }
  // The last position marked one by one, and the first past them.
  GalaxyChangeMarks m;
  // Saved() first brings the marks in step. Without it a fresh object would give kAll, as in the
  // "new object" row.
  m.Saved();
  // kMarkable - 1 is the highest position with its own bit; the next one up is the case checked
  // with kSetPastMarked.
  m.ValueSet(GalaxyChangeMarks::kMarkable - 1);
  EXPECT_EQ(m.Next(), GalaxyWrite::kMarked);
  EXPECT_EQ(m.Marked(), 1u << (GalaxyChangeMarks::kMarkable - 1));
}

// Elements in the writer's own form, and others it writes anew once their object changes:
// a subtype before the type, numbers with leading zeros, a namespace declaration, a
// reference in a value, no type at all.
const char* kMixedMap =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<universe xmlns=\"KZUNIVERS.xsd\">\n"
    "\t<o t=\"1\" s=\"0\" x=\"5\" y=\"2\" r=\"1\">\n"
    "\t\t<o t=\"7\" s=\"SS_SH_A\" x=\"10\" y=\"20\" z=\"30\" foo=\"bar\" />\n"
    "\t\t<o s=\"SS_SH_B\" t=\"7\" x=\"11\" y=\"21\" z=\"31\" />\n"
    "\t\t<o t=\"07\" s=\"007\" x=\"012\" y=\"-0\" z=\"32\" />\n"
    "\t\t<o xmlns:k=\"KZ\" t=\"7\" k:s=\"1\" s=\"SS_SH_C\" x=\"13\" y=\"23\" z=\"33\" />\n"
    "\t\t<o t=\"7\" s=\"a&amp;b\" x=\"14\" y=\"24\" z=\"34\" note=\"x&#9;y\" />\n"
    "\t\t<o s=\"SS_SH_D\" x=\"15\" />\n"
    "\t\t<o t=\"5\" s=\"1\" x=\"1\" y=\"2\" z=\"3\" r=\"1\">\n"
    "\t\t\t<o t=\"23\" s=\"8\">\n"
    "\t\t\t\t<o t=\"11\" s=\"0\" n=\"40\" />\n"
    "\t\t\t</o>\n"
    "\t\t</o>\n"
    "\t</o>\n"
    "\t<o t=\"1\" s=\"0\" x=\"6\" y=\"2\">\n"
    "\t\t<o t=\"18\" s=\"1\" gid=\"1\" gx=\"5\" gy=\"2\" gtid=\"0\" />\n"
    "\t</o>\n"
    "</universe>\n";

// Two documents of the same map: one saved as the editor saves, the other with every
// object edited made to write all its properties (its Dirty set from outside), which is
// what a save wrote before any value was marked.
struct Twins : MapTest {
  // The twin of doc, which MapTest supplies. It is parsed from the same bytes, and its edited
  // objects are forced to write every property.
  std::shared_ptr<clsGalaxyParser> all = std::make_shared<clsGalaxyParser>();

  // Loads the text into doc through the fixture, writes the same text to a temporary file and
  // parses that into all. It then reads the children of every sector of both documents, so the two
  // trees hold the same objects in the same positions. Sectors are counted from 1.
  void LoadBoth(const std::string& text) {
    Load(text, "marked.xml");
    const std::string path = galtest::TempPath("all.xml");
    galtest::WriteBytes(path, text);
    ASSERT_TRUE(all->ParseFile(path)) << all->GetLastError();
    // Every sector is read whole, so the edits below can reach any child; an unread sector holds
    // only its gates.
    for (const auto& d : {doc, all})
      for (int32_t i = 1; i <= d->Sectors.Count(); ++i) ASSERT_TRUE(d->LoadSectorChildren(d->Sectors.Item(i)));
  }
};

// An edit of a document in round `round`; the objects it edited.
using Edit = std::function<std::vector<GalaxyObjectPtr>(clsGalaxyParser&, int32_t round)>;

// Walks from the sector at a 1-based index down through Childs, taking a 1-based position at each
// level. In kMixedMap, At(d, 1, {1}) is the element with s="SS_SH_A", {7} is the t="5" element,
// and At(d, 2, {1}) is the t="18" gate.
GalaxyObjectPtr At(clsGalaxyParser& d, int32_t sector, std::vector<int32_t> path) {
  GalaxyObjectPtr o = d.Sectors.Item(sector);
  for (int32_t k : path) o = o->Childs.Item(k);
  return o;
}

// Each case runs the same edit on both twins for three rounds and saves both after each round: doc
// with its marks, and all with every edited object's Dirty forced true. The bytes must match. The
// round number goes into each edit, so every round writes values that differ from the last.
TEST_F(Twins, MarkedValuesAloneGiveTheBytesOfAWholeWrite) {
  struct Case {
    const char* name;
    // Returns the objects it edited in doc, which the loop checks after the save.
    Edit edit;
    // What the second save writes of the first object edited (the first save follows a
    // load, which is not in step).
    GalaxyWrite second;
  } cases[] = {
      {"a value set",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr o = At(d, 1, {1});
         // x becomes 101, 102 and 103 in rounds 1 to 3, so each save has a new value to write.
         o->SetX(100 + r);
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kMarked},
      {"type, subtype and a text set",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr o = At(d, 1, {1});
         // Odd rounds set type 7, subtype "SS_A" and a text holding '<', which must be escaped
         // when written. Round 2 sets 17, "007" and "12", texts that read like numbers.
         o->SetOtype(r % 2 ? 7 : 17);
         o->SetSubtype(Variant(r % 2 ? "SS_A" : "007"));
         o->AddProperty("foo", Variant(r % 2 ? "x<y" : "12"));
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kMarked},
      {"the value it holds set again",
       [](clsGalaxyParser& d, int32_t) {
         GalaxyObjectPtr o = At(d, 1, {1});
         // Setting the value the object already holds still counts as a value set. The second save
         // is kMarked, and its bytes still match a whole write.
         o->SetY(o->y());
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kMarked},
      {"values of other kinds",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr o = At(d, 1, {1});
         // AddProperty on names the object already has (x, y, z) counts as a value set and keeps
         // kMarked. A new name, as in "a property added", gives kAll. The values are an int16, a
         // double and a string with a leading zero.
         o->AddProperty("x", Variant(int16_t{static_cast<int16_t>(r)}));
         o->AddProperty("y", Variant(1.5 + r));
         o->AddProperty("z", Variant(std::string("0") + std::to_string(r)));
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kMarked},
      {"a subtype before the type, numbers with leading zeros",
       [](clsGalaxyParser& d, int32_t r) {
         // Element {2} has s before t, and {3} holds numbers with leading zeros; both are written
         // anew once their object changes.
         GalaxyObjectPtr a = At(d, 1, {2}), b = At(d, 1, {3});
         a->SetZ(r);
         b->SetZ(r);
         return std::vector<GalaxyObjectPtr>{a, b};
       },
       GalaxyWrite::kMarked},
      {"a namespace declaration, references, no type",
       [](clsGalaxyParser& d, int32_t r) {
         // {4} carries a namespace declaration and the prefixed attribute k:s, {5} has entity and
         // character references in its values, and {6} has no t.
         GalaxyObjectPtr a = At(d, 1, {4}), b = At(d, 1, {5}), c = At(d, 1, {6});
         a->SetZ(r);
         a->AddProperty("k:s", Variant(r));
         b->SetX(r);
         c->SetX(r);
         return std::vector<GalaxyObjectPtr>{a, b, c};
       },
       GalaxyWrite::kMarked},
      {"a property added",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr o = At(d, 1, {1});
         // A new name every round adds a property each time, so every save writes all of the
         // object's properties.
         o->AddProperty("added" + std::to_string(r), Variant(r));
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kAll},
      {"a property removed, then a value set",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr o = At(d, 1, {1});
         // The property is removed in round 1 only. Round 1 already writes everything after the
         // load, so in round 2 the SetX alone is marked.
         if (r == 1) o->RemoveProperty("y");
         o->SetX(r);
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kMarked},
      {"a value changed in place, as the property dialog does",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr o = At(d, 1, {1});
         o->SetZ(r);
         // Assigning Value through Property() goes around the setters, so the marks do not see it.
         // Setting Dirty to true afterwards makes the next save write every property, which the
         // expected kAll shows.
         o->Property(std::string_view("x"))->Value = Variant(r * 3);
         o->Dirty = true;
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kAll},
      {"moved to the other sector, then a value set",
       [](clsGalaxyParser& d, int32_t r) {
         // It stands before the sector's gate.
         GalaxyObjectPtr o = r == 1 ? At(d, 1, {1}) : At(d, 2, {1});
         // In round 1 the object moves before sector 2's gate (asChild false) and becomes its
         // first child, so rounds 2 and 3 find it at At(d, 2, {1}).
         if (r == 1) { EXPECT_TRUE(d.MoveObject(o, At(d, 2, {1}), false)) << d.GetLastError(); }
         o->SetX(r);
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kMarked},
      {"copied, added and deleted",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr sector = d.Sectors.Item(2);
         if (r == 1) {
           // Round 1 copies sector 1's first child, appends the copy under sector 2 after its
           // gate, writes its element, and deletes sector 1's second child. The copy is the edited
           // object.
           GalaxyObjectPtr copy = At(d, 1, {1})->Copy();
           copy->SetParent(sector);
           sector->Childs.Add(copy, copy->key());
           EXPECT_TRUE(d.UpdateObjectXML(copy)) << d.GetLastError();
           EXPECT_TRUE(d.DeleteObject(At(d, 1, {2})));
           return std::vector<GalaxyObjectPtr>{copy};
         }
         // Later rounds find the copy at position 2 of sector 2 and only set its x.
         GalaxyObjectPtr copy = At(d, 2, {2});
         copy->SetX(r);
         return std::vector<GalaxyObjectPtr>{copy};
       },
       GalaxyWrite::kMarked},
      {"the sector read again",
       [](clsGalaxyParser& d, int32_t r) {
         // Re-reading sector 1 in round 2 makes new objects from its elements. The object set in
         // that round has never been saved, so its second write is kAll.
         if (r == 2) { EXPECT_TRUE(d.LoadSectorChildren(d.Sectors.Item(1))); }
         GalaxyObjectPtr o = At(d, 1, {1});
         o->SetX(r);
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kAll},
      {"an attribute taken away behind the object's back",
       [](clsGalaxyParser& d, int32_t r) {
         GalaxyObjectPtr o = At(d, 1, {1});
         if (r == 2) {
           // In round 2 the x attribute is removed from the element through the XML cursor, so the
           // object's marks do not know of it. The write stays kMarked, and because SetX marks x
           // right after, the save puts the attribute back and the bytes still match.
           EXPECT_TRUE(d.XML().SelectBookmark(o->XMLBookmark));
           EXPECT_TRUE(d.XML().DeleteNodeAttr(Variant("x")));
         }
         o->SetX(r);
         return std::vector<GalaxyObjectPtr>{o};
       },
       GalaxyWrite::kMarked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh parsers for each case keep one case's edits out of the next.
    doc = std::make_shared<clsGalaxyParser>();
    all = std::make_shared<clsGalaxyParser>();
    LoadBoth(kMixedMap);
    for (int32_t round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      // The edit runs on both twins. Only doc's objects are checked; all's are forced dirty so its
      // save writes every property of them.
      std::vector<GalaxyObjectPtr> edited = c.edit(*doc, round);
      for (const GalaxyObjectPtr& o : c.edit(*all, round)) o->Dirty = true;
      ASSERT_FALSE(edited.empty());
      // Checked in round 2 only, before the save, since round 1's save brought the marks in step.
      if (round == 2) { EXPECT_EQ(edited.front()->Dirty.Next(), c.second); }
      const std::string marked = galtest::TempPath("marked-out.xml"), whole = galtest::TempPath("all-out.xml");
      // Format 1 is the plain XML, which DocumentTest compares byte for byte with the loaded text.
      ASSERT_TRUE(doc->SaveFile(marked, 1)) << doc->GetLastError();
      ASSERT_TRUE(all->SaveFile(whole, 1)) << all->GetLastError();
      EXPECT_EQ(galtest::ReadBytes(marked), galtest::ReadBytes(whole));
      // After a save that succeeds, nothing is left to write for any edited object.
      for (const GalaxyObjectPtr& o : edited) EXPECT_EQ(o->Dirty.Next(), GalaxyWrite::kNone);
    }
  }
}

// A save that fails leaves the objects it wrote to write every property again; the one
// that follows gives the bytes of a whole write.
TEST_F(Twins, AFailedSaveWritesEveryPropertyNextTime) {
  LoadBoth(kMixedMap);
  const std::string marked = galtest::TempPath("marked-out.xml"), whole = galtest::TempPath("all-out.xml");
  // A first save brings both twins' first child in step; the second SetX then marks only x in doc.
  for (const auto& d : {doc, all}) {
    At(*d, 1, {1})->SetX(1);
    ASSERT_TRUE(d->SaveFile(d == doc ? marked : whole, 1));
    At(*d, 1, {1})->SetX(2);
  }
  EXPECT_EQ(At(*doc, 1, {1})->Dirty.Next(), GalaxyWrite::kMarked);
  // The path has a folder that does not exist, so the save fails. The marked object is then left
  // to write every property.
  EXPECT_FALSE(doc->SaveFile(galtest::TempPath("no/such/folder/x.xml"), 1));
  EXPECT_EQ(At(*doc, 1, {1})->Dirty.Next(), GalaxyWrite::kAll);
  // all's object is forced dirty, so its save also writes every property, matching doc's kAll.
  At(*all, 1, {1})->Dirty = true;
  ASSERT_TRUE(doc->SaveFile(marked, 1));
  ASSERT_TRUE(all->SaveFile(whole, 1));
  EXPECT_EQ(galtest::ReadBytes(marked), galtest::ReadBytes(whole));
  // The value from the second SetX, which the failed save never wrote, reaches the file.
  EXPECT_NE(galtest::ReadBytes(marked).find("x=\"2\""), std::string::npos);
}

}  // namespace
