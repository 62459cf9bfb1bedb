#include "typefiles/model/SaveRules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kz::typefiles {

void ReadFieldRun::Take(const Kz_Value* values, size_t n) noexcept {
  for (size_t i = 0; i < n && !broken_; ++i) {
    const Kz_Value& v = values[i];
    const bool remark = v.kind == Kz_Value::Text && v.fieldEnd - v.field >= 2 && v.field[0] == '/' && v.field[1] == '/';
    const bool kind = v.kind == Kz_Value::Long || v.kind == Kz_Value::Double || v.kind == Kz_Value::Text;
    if (!v.field || !kind || remark) {
      broken_ = true;
    } else if (!begin_) {
      begin_ = v.field;
    } else if (v.field != last_ + 1 || *last_ != ';') {
      // (the field before ends before this one begins, within the same bytes)
      broken_ = true;
    }
    last_ = v.fieldEnd;
  }
}

std::string_view ReadFieldRun::Fields(std::string_view lasting) const noexcept {
  if (broken_ || !begin_) return {};
  const uintptr_t base = reinterpret_cast<uintptr_t>(lasting.data());
  const uintptr_t begin = reinterpret_cast<uintptr_t>(begin_), last = reinterpret_cast<uintptr_t>(last_);
  if (lasting.empty() || begin < base || last < begin || last - base >= lasting.size() || *last_ != ';') return {};
  // A CR that ends no line is a text's byte, and the writer refuses it.
  if (std::memchr(begin_, '\r', last - begin) != nullptr) return {};
  size_t size = last - begin + 1;
  const size_t after = lasting.size() - (last - base) - 1;  // the bytes after the ";"
  if (after >= 2 && last_[1] == '\r' && last_[2] == '\n') size += 2;
  return {begin_, size};
}

std::string_view ReadFieldsOf(const Kz_Value* values, size_t n, std::string_view lasting) noexcept {
  if (lasting.empty()) return {};
  ReadFieldRun run;
  run.Take(values, n);
  return run.Fields(lasting);
}

size_t SaveParts(size_t bytes, size_t records, size_t toForm, size_t partBytes, size_t mostParts, size_t helpers) noexcept {
  if (helpers == 0 || records == 0) return 1;
  const size_t formBytes = toForm >= records ? bytes : static_cast<size_t>(static_cast<unsigned __int128>(bytes) * toForm / records);
  return std::max<size_t>(1, std::min({formBytes / std::max<size_t>(1, partBytes), mostParts, records}));
}

}  // namespace kz::typefiles
