// The quick paths of the writer and the store give what the full ones do: fields
// written in batches and through the inline forms, the write handle's position, the
// form a replaced file keeps, and the texts of the string store as files are merged.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "rudu/rudu.h"
#include "videdoded/TxtFields.h"
#include "videdoded/videdoded.h"

namespace {

// Fields written in batches are the bytes of the same fields written one by one; a
// refused field ends the batch with the fields before it written.
TEST(FastPath, BatchedFieldsAreTheFieldsOneByOne) {
  const std::vector<Kz_Value> values = {Kz_Value::FromLong(-7), Kz_Value::FromDouble(2.5), Kz_Value::FromText("SS_A"),
                                        Kz_Value(), Kz_Value::FromText("caf\xC3\xA9"),
                                        Kz_Value::FromText(std::string(600, 'x')), Kz_Value::FromDouble(1e300)};
  auto written = [](const std::string& name, const std::function<void(int32_t)>& write) {
    std::string path = vtest::PathOf(name);
    int32_t f = RuDU_OpenFile(path.c_str(), 1, 1, 1);
    write(f);
    RuDU_CloseFile(f);
    return vtest::ReadBytes(path);
  };
  const std::string one = written("one-by-one.txt", [&](int32_t f) {
    for (int round = 0; round < 300; ++round)
      for (const Kz_Value& v : values) ASSERT_EQ(Kz_TXTWriteValue(f, v), 1);
  });
  const std::string batched = written("batched.txt", [&](int32_t f) {
    for (int round = 0; round < 300; ++round)
      ASSERT_EQ(Kz_TXTWriteValues(f, values.data(), static_cast<int32_t>(values.size())), 7);
  });
  EXPECT_EQ(batched, one);

  const std::vector<Kz_Value> refused = {Kz_Value::FromLong(1), Kz_Value::FromText("a;b"), Kz_Value::FromLong(2)};
  int32_t got = -1;
  const std::string partial = written("partial.txt", [&](int32_t f) {
    got = Kz_TXTWriteValues(f, refused.data(), 3);
    EXPECT_EQ(Kz_GetLastError(), kKzErrRefused);
  });
  EXPECT_EQ(got, 1);
  EXPECT_EQ(partial, "1;");
  EXPECT_EQ(Kz_TXTWriteValues(0, values.data(), 1), 0);
  EXPECT_EQ(Kz_GetLastError(), kKzErrInvalidHandle);
  EXPECT_EQ(Kz_TXTWriteValues(0, values.data(), -1), 0);
  EXPECT_EQ(Kz_GetLastError(), kKzErrArgument);
}

// The inline field forms (used by writers that format many values themselves) give the
// library's plain decimal form of every number: std::to_chars in fixed form, ".0" after
// a whole number.
TEST(FastPath, InlineNumberFieldsAreThePlainDecimalForm) {
  auto plain = [](double d) {
    char b[videdoded::kNumberFieldMax];
    auto r = std::to_chars(b, b + sizeof b, d, std::chars_format::fixed);
    std::string s(b, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s + ";";
  };
  auto inlined = [](double d) {
    char b[videdoded::kNumberFieldMax];
    char* end = videdoded::WriteDoubleField(b, d);
    return end ? std::string(b, end) : std::string("(refused)");
  };
  std::vector<double> values = {0.0, -0.0, 0.1, 0.3, -2.5, 1.125, 0.000001, 1e-7, 9.9999999999999995, 99.99999999999999,
                                123456.789, 4503599627370495.5, 4503599627370496.0, 9007199254740993.0, 1e22, 5e-324,
                                1.7976931348623157e308, 2147483647.0, -2147483648.0, 0.1 + 0.2};
  std::mt19937_64 rng(5);
  for (int i = 0; i < 60000; ++i) {
    // Decimals of up to 12 places and their neighbours, and any bit pattern.
    double d = static_cast<double>(rng() % 100000000000ULL);
    for (int k = static_cast<int>(rng() % 13); k > 0; --k) d /= 10;
    if (rng() & 1) d = -d;
    values.push_back(d);
    values.push_back(std::nextafter(d, 1e300));
    values.push_back(std::nextafter(d, -1e300));
    values.push_back(static_cast<double>(static_cast<float>(d)));
    uint64_t bits = rng();
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
    // Binary fractions of few and of many places.
    values.push_back(std::ldexp(static_cast<double>(rng() % 100000000), -static_cast<int>(rng() % 70)));
  }
  for (double d : {0.5, 0.75, 1.0 / 1024, 3.0 / 65536, 0x1p-9, 0x1p-10, 4503599627370495.0 / 512, 1e15 + 0.5})
    values.push_back(d);
  for (double d : values) ASSERT_EQ(inlined(d), plain(d)) << std::hexfloat << d;
  char b[videdoded::kNumberFieldMax];
  EXPECT_EQ(videdoded::WriteDoubleField(b, NAN), nullptr);
  EXPECT_EQ(videdoded::WriteDoubleField(b, -INFINITY), nullptr);
  for (int32_t v : {0, -1, 7, INT32_MAX, INT32_MIN})
    EXPECT_EQ(std::string(b, videdoded::WriteLongField(b, v)), std::to_string(v) + ";");
}

// A text is written as it stands unless a byte would end the field or the line, is not
// ASCII, or it begins a remark; wherever in the text that byte stands.
TEST(FastPath, InlinePlainTextCheckFindsEveryByteThatNeedsTheFullWriter) {
  const std::string base = "objects\\ships\\ship_0";  // longer than two machine words
  for (char bad : {';', '\r', '\n', '\0', '\x80', '\xE9', '\xFF'})
    for (size_t at = 0; at <= base.size(); ++at) {
      std::string t = base;
      t.insert(at, 1, bad);
      EXPECT_FALSE(videdoded::PlainAsciiField(t)) << int(static_cast<unsigned char>(bad)) << " at " << at;
      std::string out;
      const bool asItStands = Kz_TXTFormatValue(Kz_Value::FromText(t), out) != 0 && out == t + ";";
      EXPECT_FALSE(asItStands) << at;
    }
  const std::pair<const char*, bool> cases[] = {
      {"", true}, {"/", true}, {"a//b", true}, {"//", false}, {"//remark", false}, {" //", true},
      {"\x7F\x01\t", true}, {"0123456789abcdef", true}};
  for (auto [text, plain] : cases) EXPECT_EQ(videdoded::PlainAsciiField(text), plain) << text;
}

// Fields written one by one land in the write handle exactly as formatted, also after
// seeking back and writing over part of the content or past its end.
TEST(FastPath, FieldsAppendAtThePositionOfTheWriteHandle) {
  std::string path = vtest::PathOf("fast-fields.txt");
  int32_t f = RuDU_OpenFile(path.c_str(), 1, 1, 1);
  ASSERT_NE(f, 0);
  std::string want;
  const Kz_Value values[] = {Kz_Value::FromLong(-7), Kz_Value::FromDouble(2.5), Kz_Value::FromText("SS_A"),
                             Kz_Value(), Kz_Value::FromText("caf\xC3\xA9"), Kz_Value::FromText(std::string(600, 'x'))};
  for (int round = 0; round < 2000; ++round)
    for (const Kz_Value& v : values) {
      ASSERT_EQ(Kz_TXTWriteValue(f, v), 1);
      ASSERT_EQ(Kz_TXTFormatValue(v, want), 1);
    }
  ASSERT_EQ(Kz_TXTWriteFile(f, "\r\n"), 1);
  want += "\r\n";
  ASSERT_EQ(RuDU_SeekFile(f, 3, 0), 3);
  ASSERT_EQ(Kz_TXTWriteValue(f, Kz_Value::FromLong(12345)), 1);
  want.replace(3, 6, "12345;");
  ASSERT_EQ(RuDU_SeekFile(f, 2, 1), static_cast<int32_t>(want.size()) + 2);
  ASSERT_EQ(Kz_TXTWriteValue(f, Kz_Value::FromLong(1)), 1);
  want += std::string(2, '\0') + "1;";
  ASSERT_EQ(RuDU_FileSize(f), static_cast<int32_t>(want.size()));
  ASSERT_EQ(RuDU_CloseFile(f), 1);
  EXPECT_EQ(vtest::ReadBytes(path), want);
  // The closed handle is not written through any more, cached or not.
  EXPECT_EQ(Kz_TXTWriteValue(f, Kz_Value::FromLong(1)), 0);
  EXPECT_EQ(Kz_GetLastError(), kKzErrInvalidHandle);
  EXPECT_EQ(RuDU_WriteFile(f, "x", 1), 0);
  EXPECT_EQ(RuDU_GetLastError(), RUDU_ERR_HANDLE);
}

// Replacing a file needs no reading of it, but a file opened for replacing in the
// form it has still keeps that form.
TEST(FastPath, ReplacingKeepsTheFormOfTheFile) {
  std::string path = vtest::PathOf("fast-form.txt");
  ASSERT_EQ(Kz_EncodeXMLFile(path, "<a/>", 2), 1);
  int32_t f = RuDU_OpenFile(path.c_str(), 1, 1, 0);
  ASSERT_NE(f, 0);
  ASSERT_EQ(RuDU_WriteFile(f, "<b/>", 4), 4);
  ASSERT_EQ(RuDU_CloseFile(f), 1);
  std::string bytes = vtest::ReadBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1F);
  std::string text;
  ASSERT_EQ(Kz_DecodeXMLFile(path, text), 1);
  EXPECT_EQ(text, "<b/>");
}

std::string Resource(const std::string& pages) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language id=\"44\">\n" + pages + "</language>\n";
}

std::string Text(int32_t page, int32_t id) {
  int32_t s = Kz_TREFindString(kKzStoreHandle, page, id);
  if (!s) return "<none>";
  int32_t sid = 0;
  std::string raw, text;
  EXPECT_EQ(Kz_TREGetStringInfo(s, sid, raw, text), 1);
  return text;
}

// The first file loaded into the empty store: repeated IDs still merge as in any
// later file (one page per ID, the later string of an ID replacing the earlier).
TEST(FastPath, FirstFileWithRepeatedIdsMerges) {
  Kz_TREDescServerUnload();
  std::string x = Resource(
      "<page id=\"5\"><t id=\"1\">one</t><t id=\"2\">two</t><t id=\"1\">ONE</t></page>"
      "<page id=\"6\"><t id=\"1\">six</t></page>"
      "<page id=\"5\"><t id=\"3\">three {1}</t></page>");
  ASSERT_EQ(Kz_TREDescServerLoadBuffer(x.data(), x.size()), 1);
  ASSERT_EQ(Kz_TREDescServerTranslateStrings(), 1);
  int32_t n = 0;
  ASSERT_EQ(Kz_EnumObjects(kKzStoreHandle, nullptr, 0, &n), 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Text(5, 1), "ONE");
  EXPECT_EQ(Text(5, 2), "two");
  EXPECT_EQ(Text(5, 3), "three ONE");
  int32_t page = 0;
  ASSERT_EQ(Kz_EnumObjects(kKzStoreHandle, &page, 1, &n), 1);
  ASSERT_EQ(Kz_EnumObjects(page, nullptr, 0, &n), 1);
  EXPECT_EQ(n, 3);
  Kz_TREDescServerUnload();
}

// A file merged in after the texts were processed: texts that refer to its strings
// are not answered from the out-of-date cache.
TEST(FastPath, MergedFileOutdatesProcessedTexts) {
  Kz_TREDescServerUnload();
  std::string a = Resource("<page id=\"1\"><t id=\"1\">see {2,1}</t><t id=\"7\">plain</t></page>");
  std::string b = Resource("<page id=\"2\"><t id=\"1\">the map</t></page>");
  std::string c = Resource("<page id=\"1\"><t id=\"7\">changed</t></page><page id=\"2\"><t id=\"1\">a chart</t></page>");
  ASSERT_EQ(Kz_TREDescServerLoadBuffer(a.data(), a.size()), 1);
  ASSERT_EQ(Kz_TREDescServerTranslateStrings(), 1);
  EXPECT_EQ(Text(1, 1), "see {2,1}");
  EXPECT_EQ(Text(1, 7), "plain");
  ASSERT_EQ(Kz_TREDescServerLoadBuffer(b.data(), b.size()), 1);
  EXPECT_EQ(Text(1, 1), "see the map");
  ASSERT_EQ(Kz_TREDescServerTranslateStrings(), 1);
  ASSERT_EQ(Kz_TREDescServerLoadBuffer(c.data(), c.size()), 1);
  EXPECT_EQ(Text(1, 1), "see a chart");
  EXPECT_EQ(Text(1, 7), "changed");
  ASSERT_EQ(Kz_TREDescServerTranslateStrings(), 1);
  EXPECT_EQ(Text(1, 1), "see a chart");
  // Sparse IDs are found as well as dense ones.
  std::string d = Resource("<page id=\"3\"><t id=\"-5\">low</t><t id=\"2000000000\">high</t></page>");
  ASSERT_EQ(Kz_TREDescServerLoadBuffer(d.data(), d.size()), 1);
  EXPECT_EQ(Text(3, -5), "low");
  EXPECT_EQ(Text(3, 2000000000), "high");
  EXPECT_EQ(Text(3, 0), "<none>");
  Kz_TREDescServerUnload();
}
}  // namespace
