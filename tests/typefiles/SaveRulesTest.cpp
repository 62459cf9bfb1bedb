// The save's own decisions (typefiles/model/SaveRules): which fields read may be copied,
// and how many parts the rest is formed in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "typefiles/model/SaveRules.h"
#include "videdoded.h"

namespace {

using kz::typefiles::ReadFieldRun;
using kz::typefiles::ReadFieldsOf;
using kz::typefiles::SaveParts;
using kz::typefiles::StandAsFormed;

// Reads the first `n` values of `bytes` (in batches of `batch`, by place as the parser
// reads them) and gives the fields a record of them may copy, as text; "-" for none.
std::string FieldsOf(const std::string& bytes, int n, int batch, bool lasting = true) {
  const int32_t doc = Kz_LoadFromBuffer(bytes.data(), bytes.size(), kKzLoadTypeFile);
  EXPECT_NE(doc, 0);
  std::string_view kept;
  std::shared_ptr<const void> keep;
  EXPECT_TRUE(Kz_TXTLastingBytes(doc, kept, keep));
  if (!lasting) kept = {};
  std::vector<Kz_Value> values(static_cast<size_t>(n));
  ReadFieldRun run;
  for (int at = 0; at < n; at += batch) {
    const int want = std::min(batch, n - at);
    EXPECT_EQ(Kz_TXTLoadValues(doc, kKzValueAny | kKzValuePlaced, values.data() + at, want), want);
    run.Take(values.data() + at, static_cast<size_t>(want));
  }
  const std::string_view whole = ReadFieldsOf(values.data(), values.size(), kept);
  EXPECT_EQ(whole, run.Fields(kept)) << "in batches of " << batch;
  const std::string out = whole.empty() ? "-" : std::string(whole);
  Kz_DeleteHandle(0, doc);
  return out;
}

}  // namespace

TEST(SaveRulesTest, FieldsAreCopiedOnlyWhereTheyStandAsTheWriterFormsThem) {
  struct Case {
    const char* name;
    std::string bytes;
    int n;
    std::string want;  // "-": none
  } cases[] = {
      {"a line with CR LF", "a_text;1;2.5;\r\nnext;", 3, "a_text;1;2.5;\r\n"},
      {"a line with LF", "a_text;1;2.5;\nnext;", 3, "a_text;1;2.5;"},
      {"the last line without its end", "a_text;1;2.5;", 3, "a_text;1;2.5;"},
      {"the last value without its ;", "a_text;1;2.5", 3, "-"},
      {"a line's last value without its ;", "a_text;1;2.5\r\nnext;", 3, "-"},
      {"blanks after the last field", "a_text;1;2.5;  \t\r\n", 3, "a_text;1;2.5;"},
      {"over two lines", "a_text;1;\r\n2.5;\r\n", 3, "-"},
      {"over two lines with LF", "a_text;1;\n2.5;\n", 3, "-"},
      {"over a remark line", "a_text;1;\r\n// remark;\r\n2.5;\r\n", 3, "-"},
      {"first of two on a line", "a;b;c;d;\r\n", 2, "a;b;"},
      {"a text beginning with //", "a;//b;c;\r\n", 3, "-"},
      {"a text beginning with / alone", "a;/b/;c//;\r\n", 3, "a;/b/;c//;\r\n"},
      {"a text holding a CR", "a;b\rc;d;\r\n", 3, "-"},
      {"texts not plain ASCII", "caf\xE9;\x81\x8D\xFF;1;\r\n", 3, "caf\xE9;\x81\x8D\xFF;1;\r\n"},
      {"blanks inside fields", " 5; 6 ;a b;\r\n", 3, " 5; 6 ;a b;\r\n"},
      {"empty fields", ";;;\r\n", 3, ";;;\r\n"},
      {"numbers in other forms", "007;-0;.5;0.50;5.;1e5;\r\n", 6, "007;-0;.5;0.50;5.;1e5;\r\n"},
      {"a CR far along a line", std::string(100, 'x') + ";a\rb;\r\n", 2, "-"},
      {"a text beginning with // far along a line", std::string(100, 'x') + ";" + std::string(37, 'y') + ";//z;\r\n", 3, "-"},
      {"texts holding / far along a line", std::string(100, 'x') + ";a/b;c/;\r\n", 3,
       std::string(100, 'x') + ";a/b;c/;\r\n"},
      {"a long text and a long number", std::string(500, 'x') + ";" + std::string(420, '9') + ";\r\n", 2,
       std::string(500, 'x') + ";" + std::string(420, '9') + ";\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int batch : {c.n, 1, 2}) EXPECT_EQ(FieldsOf(c.bytes, c.n, batch), c.want) << "in batches of " << batch;
    // Bytes that do not last: nothing is kept of them.
    EXPECT_EQ(FieldsOf(c.bytes, c.n, c.n, false), "-");
  }
  // The second record of a line: the fields after the first's, up to the line's end.
  const std::string two = "a;b;c;d;\r\n";
  const int32_t doc = Kz_LoadFromBuffer(two.data(), two.size(), kKzLoadTypeFile);
  std::string_view kept;
  std::shared_ptr<const void> keep;
  ASSERT_TRUE(Kz_TXTLastingBytes(doc, kept, keep));
  Kz_Value v[4];
  ASSERT_EQ(Kz_TXTLoadValues(doc, kKzValueAny | kKzValuePlaced, v, 4), 4);
  EXPECT_EQ(ReadFieldsOf(v + 2, 2, kept), "c;d;\r\n");
  EXPECT_EQ(ReadFieldsOf(v, 0, kept), "");
  Kz_DeleteHandle(0, doc);
  // Values made, not read, stand nowhere.
  Kz_Value made[2] = {Kz_Value::FromLong(1), Kz_Value::FromText("a")};
  EXPECT_EQ(ReadFieldsOf(made, 2, kept), "");
}

// The walk over the fields' bytes (taken a vector at a time, the last vector ending where
// the bytes end) finds a CR, a line end or a field beginning with "//" wherever it stands
// among fields of any length, and passes a "/" that begins no remark; the last ";" and
// the CR LF after it are not among them.
TEST(SaveRulesTest, TheBytesOfFieldsAreLookedAtWhereverAStrayOneStands) {
  for (size_t n = 1; n <= 100; ++n) {
    SCOPED_TRACE(n);
    const std::string plain = std::string(n, 'x') + ";";
    for (const std::string end : {"", "\r\n"}) {
      EXPECT_TRUE(StandAsFormed(plain + end));
      for (size_t at = 0; at < n; ++at) {
        SCOPED_TRACE(at);
        std::string fields = plain;
        for (const char c : {'\r', '\n'}) {
          fields[at] = c;
          EXPECT_FALSE(StandAsFormed(fields + end));
        }
        fields[at] = '/';
        EXPECT_TRUE(StandAsFormed(fields + end));
        if (at + 1 < n) {
          fields[at + 1] = '/';
          EXPECT_EQ(StandAsFormed(fields + end), at != 0);  // "//" only at the first field's start
        }
        if (at + 2 < n) {
          fields[at] = ';';
          fields[at + 2] = '/';
          EXPECT_FALSE(StandAsFormed(fields + end));  // a field beginning with "//"
        }
      }
    }
  }
  EXPECT_FALSE(StandAsFormed(""));
  EXPECT_TRUE(StandAsFormed(";"));
  EXPECT_TRUE(StandAsFormed(";\r\n"));
}

TEST(SaveRulesTest, OnlyTheBytesLeftToFormAreSharedOut) {
  constexpr size_t MB = size_t{1} << 20;
  struct Case {
    const char* name;
    size_t bytes, records, toForm, partBytes, mostParts, helpers, want;
  } cases[] = {
      {"every line formed", 40 * MB, 200000, 200000, 2 * MB, 64, 3, 20},
      {"every line copied", 40 * MB, 200000, 0, 2 * MB, 64, 3, 1},
      {"a few lines formed", 40 * MB, 200000, 500, 2 * MB, 64, 3, 1},
      {"half the lines formed", 40 * MB, 200000, 100000, 2 * MB, 64, 3, 10},
      {"no helper", 40 * MB, 200000, 200000, 2 * MB, 64, 0, 1},
      {"no more than the most parts", 400 * MB, 2000000, 2000000, 2 * MB, 64, 3, 64},
      {"no more than one a record", 40 * MB, 5, 5, 2 * MB, 64, 3, 5},
      {"too small to share", MB, 5000, 5000, 2 * MB, 64, 3, 1},
      {"no records", 0, 0, 0, 2 * MB, 64, 3, 1},
      {"a part size of 0 read as 1", 10, 100, 100, 0, 64, 3, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SaveParts(c.bytes, c.records, c.toForm, c.partBytes, c.mostParts, c.helpers), c.want) << c.name;
}
