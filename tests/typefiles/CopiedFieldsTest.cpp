// A save copies the fields of records unchanged since they were read (copyReadFields):
// the bytes must be the ones the writer forms, for every kind of file and every way a
// record can be changed, and a changed record must be formed anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ShipLines.h"
#include "TypeFileFixture.h"

using namespace mdlKzConst;
using kz::Variant;

namespace {

// A generic record of the TLaser layout: `values` (the ID last, "" for a plain one),
// each followed by ";", and the line end.
std::string Line(std::vector<std::string> values, const std::string& id, const std::string& end = "\r\n") {
  const int n = RecordSizeOf(kTLaser);
  for (int i = static_cast<int>(values.size()); i < n - 1; ++i) values.push_back(std::to_string(i * 3));
  values.resize(static_cast<size_t>(n - 1));
  std::string line;
  for (const std::string& v : values) line += v + ";";
  return line + id + ";" + end;
}

std::string Generic(const std::vector<std::string>& lines, const std::string& count = "") {
  std::string text = "// Created with " + kz::GetAppTitleVersion() + "\r\n3;" +
                     (count.empty() ? std::to_string(lines.size()) : count) + ";\r\n";
  for (const std::string& l : lines) text += l;
  return text;
}

std::string Ships(const std::vector<std::string>& lines, size_t count = 0) {
  std::string text = "// Created with " + kz::GetAppTitleVersion() + "\r\n30;" + std::to_string(count ? count : lines.size()) + ";\r\n";
  for (const std::string& l : lines) text += l;
  return text;
}

std::string HighBytes() {
  std::string t = "hi";
  for (int c = 0x80; c <= 0xFF; ++c) t += static_cast<char>(c);
  return t;
}

struct File {
  const char* name;
  int32_t type;
  std::string text;
  int copied;  // records whose fields a save copies as read
};

// The text without its last n bytes.
std::string Cut(const std::string& text, size_t n) { return text.substr(0, text.size() - n); }

std::vector<File> Files() {
  const std::string a = Line({"objects\\weapons\\laser_a", "1", "2.5"}, "SS_A");
  const std::string b = Line({"objects\\weapons\\laser_b", "4", "0.125"}, "SS_B");
  std::vector<std::string> many;
  for (int i = 0; i < 600; ++i) many.push_back(Line({"objects\\body_" + std::to_string(i), std::to_string(i)}, "SS_M" + std::to_string(i)));
  std::vector<int> guns(60, 1);  // a ship of more values than a batch of the reader holds
  return {
      {"plain", kTLaser, Generic({a, b}), 2},
      {"LF line ends", kTLaser, Generic({Line({"x1"}, "SS_A", "\n"), Line({"x2"}, "SS_B", "\n")}), 2},
      {"CR LF and LF mixed", kTLaser, Generic({Line({"x1"}, "SS_A", "\n"), b}), 2},
      {"odd spacing in fields", kTLaser, Generic({Line({" lead", "trail ", " 5", "a b", "\t7"}, "SS_A"), b}), 2},
      {"blanks after the last field", kTLaser, Generic({Line({"x"}, "SS_A", "  \t\r\n"), b}), 2},
      {"blank and remark lines between", kTLaser, Generic({a, "\r\n   \r\n// a remark;1;2;\r\n", b}, "2"), 2},
      {"decimals and whole numbers read in other forms", kTLaser,
       Generic({Line({".5", "-0", "-0.0", "0.50", "007", "-.5", "1.0", "10.0", "0.000000", "2147483648", "-2147483649",
                      "5.", "1e5", "0.30000000000000004", "3.14159265358979323846", "-007", "00.5"},
                     "SS_A"),
                b}),
       2},
      {"texts: empty, high bytes, long", kTLaser,
       Generic({Line({"", "", HighBytes(), "caf\xE9", std::string(5000, 'w'), std::string(450, '7')}, "SS_A"), b}), 2},
      {"the last line without its line end", kTLaser, Generic({a, Line({"x"}, "SS_B", "")}), 2},
      {"the last value without its ;", kTLaser, Generic({a, Cut(Line({"x"}, "SS_B", ""), 1)}), 1},
      {"two records on one line", kTLaser, Generic({Cut(a, 2) + b}, "2"), 2},
      {"a record over two lines", kTLaser, Generic({a.substr(0, a.find(";") + 1) + "\r\n" + a.substr(a.find(";") + 1), b}), 1},
      {"a record over two lines, no ; at the break", kTLaser,
       Generic({a.substr(0, a.find(";")) + "\r\n" + a.substr(a.find(";") + 1), b}), 1},
      {"the count read in another form", kTLaser, Generic({a, b}, "002"), 2},
      {"a text with a CR (refused)", kTLaser, Generic({Line({"ab\rcd"}, "SS_A"), b}), 1},
      {"a text starting with // (refused)", kTLaser, Generic({Line({"x", "//y"}, "SS_A"), b}), 1},
      {"many records", kTLaser, Generic(many), 600},
      {"ships", kTShips, Ships({ShipLine(2, {1, 2}, "SS_SH_A"), ShipLine(0, {}, "SS_SH_B")}), 2},
      {"ships, LF and no end", kTShips, Ships({Cut(ShipLine(1, {3}, "SS_SH_A"), 2) + "\n", Cut(ShipLine(0, {2}, "SS_SH_B"), 2)}), 2},
      {"a ship longer than a batch", kTShips, Ships({ShipLine(3, guns, "SS_SH_LONG"), ShipLine(0, {}, "SS_SH_B")}), 2},
      {"a ship whose counts do not add up", kTShips,
       Ships({ReplaceField(ShipLine(1, {1}, "SS_SH_A"), 53, "0"), ShipLine(0, {}, "SS_SH_B")}), 2},
      {"ships with spacing and remarks", kTShips,
       Ships({ReplaceField(ShipLine(0, {1}, "SS_SH_A"), 0, " spaced body "), "// remark\r\n\r\n", ShipLine(0, {}, "SS_SH_B")}, 2), 2},
  };
}

struct Edit {
  const char* name;
  // Changes the parser's records (every file holds two at least).
  std::function<void(clsTxtParser&)> apply;
};

std::vector<Edit> Edits() {
  auto first = [](clsTxtParser& p) { return p.FindIndex(0); };
  auto second = [](clsTxtParser& p) { return p.FindIndex(1); };
  return {
      {"none", [](clsTxtParser&) {}},
      {"a number set to another", [=](clsTxtParser& p) { first(p)->SetValue(1, Variant(int32_t{99})); }},
      {"a number set to an equal one of another kind", [=](clsTxtParser& p) { first(p)->SetValue(4, Variant(double(first(p)->DoubleAt(4)))); }},
      {"a value set to what it holds", [=](clsTxtParser& p) { first(p)->SetValue(2, first(p)->Value(2)); }},
      {"a text set", [=](clsTxtParser& p) { first(p)->SetValue(0, Variant(std::string("objects\\other"))); }},
      {"the ID set", [=](clsTxtParser& p) { first(p)->SetObjectName("SS_RENAMED"); }},
      {"the price set", [=](clsTxtParser& p) { first(p)->SetPrice(12345); }},
      {"room made", [=](clsTxtParser& p) { first(p)->InsertSpaceToArray(1, 2); }},
      {"values dropped", [=](clsTxtParser& p) { first(p)->RemoveSpaceFromArray(1, 2); }},
      {"values assigned", [=](clsTxtParser& p) { first(p)->AssignValues(second(p)->Values()); }},
      {"values taken from another", [=](clsTxtParser& p) {
         clsTXTObject held;
         held.TakeValues(*second(p));
         first(p)->TakeValues(held);
       }},
      {"copied onto", [=](clsTxtParser& p) { second(p)->CopyTo(*first(p)); }},
      {"assigned", [=](clsTxtParser& p) { *first(p) = *second(p); }},
      {"move-assigned", [=](clsTxtParser& p) {
         clsTXTObject copy(*second(p));
         copy.SetValue(1, Variant(int32_t{-5}));
         *first(p) = std::move(copy);
       }},
      {"made anew", [=](clsTxtParser& p) { first(p)->Construct(RecordSizeOf(kTLaser)); }},
      {"a value pushed", [=](clsTxtParser& p) { first(p)->PushText("appended"); }},
      {"a record added and one removed", [=](clsTxtParser& p) {
         TXTObjectPtr r = p.CreateObject(first(p));
         r->AssignValues(second(p)->Values());
         p.RemoveObject(second(p));
       }},
      {"every other record changed", [](clsTxtParser& p) {
         for (int32_t i = 0; i < p.Count(); i += 2) p.FindIndex(i)->SetValue(1, Variant(int32_t{i}));
       }},
  };
}

class CopiedFieldsTest : public TypeFileTest {
 protected:
  void TearDown() override {
    clsTxtParser::SetSavePartBytes(clsTxtParser::kDefaultSavePartBytes);
    TypeFileTest::TearDown();
  }
};

}  // namespace

// Every file of the table, each edit applied: the bytes saved with the fields copied are
// the bytes formed without (through FormatFile and a save to a file, whole and in parts
// by several threads), and a value the writer refuses fails both alike.
TEST_F(CopiedFieldsTest, CopyingGivesTheBytesTheWriterForms) {
  for (const File& f : Files()) {
    SCOPED_TRACE(f.name);
    for (const Edit& e : Edits()) {
      SCOPED_TRACE(e.name);
      for (const size_t partBytes : {clsTxtParser::kDefaultSavePartBytes, size_t{4096}}) {
        clsTxtParser::SetSavePartBytes(partBytes);
        clsTxtParser p;
        ASSERT_TRUE(LoadText(p, f.text, f.type)) << p.GetLastError();
        e.apply(p);
        p.copyReadFields = false;
        std::string formed;
        const bool formedOk = p.FormatFile(formed);
        const std::string formedError = p.GetLastError();
        p.copyReadFields = true;
        std::string copied;
        EXPECT_EQ(p.FormatFile(copied), formedOk);
        EXPECT_EQ(copied, formed);
        if (!formedOk) { EXPECT_EQ(p.GetLastError(), formedError); }
        std::string saved;
        EXPECT_EQ(SaveTo(p, "out.txt", saved), formedOk) << p.GetLastError();
        if (formedOk) { EXPECT_EQ(saved, formed); }
      }
    }
  }
}

// What is copied: the records whose fields stand as the writer forms them, each the
// bytes of its fields in the file (with the line's CR LF right after them when it has
// one); and a second save copies as the first did.
TEST_F(CopiedFieldsTest, RecordsReadAsTheWriterFormsThemAreCopied) {
  for (const File& f : Files()) {
    SCOPED_TRACE(f.name);
    clsTxtParser p;
    ASSERT_TRUE(LoadText(p, f.text, f.type)) << p.GetLastError();
    int copied = 0;
    for (int32_t i = 0; i < p.Count(); ++i) {
      const std::string_view fields = p.FindIndex(i)->ReadFields();
      if (fields.empty()) continue;
      ++copied;
      EXPECT_NE(f.text.find(fields), std::string::npos);
      EXPECT_TRUE(fields.ends_with(";") || fields.ends_with(";\r\n")) << fields;
      EXPECT_EQ(std::count(fields.begin(), fields.end(), ';'), p.FindIndex(i)->size());
    }
    EXPECT_EQ(copied, f.copied);
  }
  // Saved twice: the second save copies as the first did.
  clsTxtParser p;
  const std::string text = Files().front().text;
  ASSERT_TRUE(LoadText(p, text, kTLaser)) << p.GetLastError();
  std::string saved;
  ASSERT_TRUE(SaveTo(p, "out.txt", saved));
  ASSERT_TRUE(SaveTo(p, "out.txt", saved));
  EXPECT_EQ(saved, text);
  EXPECT_FALSE(p.FindIndex(0)->ReadFields().empty());
}

// An edited record is formed, not copied: every change lets go of the fields as read
// (a value set to an equal one of another kind is written in that kind's form, not as
// it was read), and a copy of a record has none.
TEST_F(CopiedFieldsTest, AnEditedRecordIsFormedNotCopied) {
  const std::string text = Files().front().text;
  for (const Edit& e : Edits()) {
    SCOPED_TRACE(e.name);
    clsTxtParser p;
    ASSERT_TRUE(LoadText(p, text, kTLaser)) << p.GetLastError();
    const TXTObjectPtr first = p.FindIndex(0);
    ASSERT_FALSE(first->ReadFields().empty());
    e.apply(p);
    // (a record added before it and another removed leave it as it was; a value set to
    // what it holds is set anew all the same)
    const std::string name = e.name;
    const bool same = name == "none" || name == "a record added and one removed";
    EXPECT_EQ(first->ReadFields().empty(), !same);
    EXPECT_TRUE(clsTXTObject(*p.FindIndex(0)).ReadFields().empty());
  }
  // Field 4 reads "12" (a whole number in the writer's form): set to 12.0 it is equal,
  // but written "12.0".
  clsTxtParser p;
  ASSERT_TRUE(LoadText(p, text, kTLaser)) << p.GetLastError();
  ASSERT_EQ(p.FindIndex(0)->KindAt(4), kz::VariantKind::Long);
  ASSERT_EQ(p.FindIndex(0)->LongAt(4), 12);
  p.FindIndex(0)->SetValue(4, Variant(12.0));
  std::string saved;
  ASSERT_TRUE(SaveTo(p, "out.txt", saved));
  EXPECT_NE(saved.find(";12.0;"), std::string::npos);
  // A record moved from holds nothing of the fields it was read with.
  clsTXTObject heap(*p.FindIndex(1));
  clsTXTObject moved(std::move(heap));
  EXPECT_TRUE(heap.ReadFields().empty());
  EXPECT_TRUE(moved.ReadFields().empty());
}

// A file large enough to be read through a mapping, saved over itself: the records
// copied come from the bytes as they were read, not from the file being replaced, so
// a save, a second save and a save after one edit give the file back whole, changed
// only where the edit is.
TEST_F(CopiedFieldsTest, AMappedFileSavedOverItselfStaysWhole) {
  std::vector<std::string> lines;
  std::string body;
  for (int i = 0; body.size() < (size_t{17} << 20); ++i) {
    lines.push_back(Line({"objects\\laser_" + std::to_string(i), std::to_string(i), "0.500000"}, "SS_L" + std::to_string(i)));
    body += lines.back();
  }
  const std::string text = Generic(lines);
  clsTxtParser p;
  ASSERT_TRUE(LoadText(p, text, kTLaser, "big.txt")) << p.GetLastError();
  ASSERT_FALSE(p.FindIndex(0)->ReadFields().empty());
  std::string saved;
  ASSERT_TRUE(SaveTo(p, "big.txt", saved)) << p.GetLastError();
  EXPECT_TRUE(saved == text);
  ASSERT_TRUE(SaveTo(p, "big.txt", saved)) << p.GetLastError();
  EXPECT_TRUE(saved == text);
  // One value of the middle record changed: only its line differs.
  const int32_t middle = p.Count() / 2;
  const TXTObjectPtr r = p.FindIndex(middle);
  const std::string before(r->ReadFields());
  ASSERT_FALSE(before.empty());
  r->SetValue(1, Variant(int32_t{-7}));
  ASSERT_TRUE(SaveTo(p, "big.txt", saved)) << p.GetLastError();
  std::string expected = text;
  const size_t at = expected.find(before);
  ASSERT_NE(at, std::string::npos);
  std::string after = before;
  after.replace(after.find(';') + 1, after.find(';', after.find(';') + 1) - after.find(';') - 1, "-7");
  expected.replace(at, before.size(), after);
  EXPECT_TRUE(saved == expected);
  EXPECT_EQ(saved.size(), expected.size());
}
