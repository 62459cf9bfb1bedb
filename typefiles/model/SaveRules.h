#pragma once
// What a type-file save decides on its own: which records' fields it may copy as they
// were read, and how many threads form the rest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "videdoded.h"

namespace kz::typefiles {

// The fields of values a reader takes from a type file batch after batch (a record's,
// read one after another), as they stand in the bytes read, when they stand there
// exactly as the writer would form the values the record keeps of them. Every value
// read is a number or a text: a number's text is the writer's form of it or is kept as
// it was read, and a text is written as it stands (one not plain ASCII back into the
// bytes it came from). So it comes down to where they stand: all on one line (then
// they are the line's fields from the first to the last, back to back, for a line's
// fields are read as they come), the last closed by its ";", and no text the writer
// refuses (one that begins with "//" or holds a CR: nothing else it refuses can be read
// from a line).
//
// Where the fields stand is known from the values alone (Placed); whether their bytes
// hold a line end, a CR or a text beginning with "//" takes a walk over those bytes
// (StandAsFormed), which a reader may leave to the first save, for most files read are
// never saved.
class ReadFieldRun {
 public:
  // The next n values read (each with its field: values not read from a file have none).
  void Take(const Kz_Value* values, size_t n) noexcept;
  // From the first field's first byte to the last one's ";", and the CR LF right after
  // it when there is one (the line end the writer puts there), when they are all within
  // `lasting`; "" when the values do not stand so (or none was taken).
  std::string_view Fields(std::string_view lasting) const noexcept;
  // The same but for the walk over their bytes: the fields where they stand, which are
  // the ones Fields gives when StandAsFormed says so.
  std::string_view Placed(std::string_view lasting) const noexcept;

 private:
  const char* begin_ = nullptr;
  const char* last_ = nullptr;  // the last field's end
  bool broken_ = false;
};

// Whether fields that ReadFieldRun::Placed gave stand as the writer forms them: no line
// end, CR or text beginning with "//" among them (their ";" and the CR LF after the
// last one aside).
bool StandAsFormed(std::string_view placed) noexcept;

// The same for one batch that holds all of a record's values: ReadFieldRun::Fields and
// ReadFieldRun::Placed.
std::string_view ReadFieldsOf(const Kz_Value* values, size_t n, std::string_view lasting) noexcept;
std::string_view PlacedFieldsOf(const Kz_Value* values, size_t n, std::string_view lasting) noexcept;

// Inline: a reader takes and places the fields of every record it reads. Nothing but
// the first field and the last one's end is looked at, the bytes between them telling
// the rest (see StandAsFormed).
inline void ReadFieldRun::Take(const Kz_Value* values, size_t n) noexcept {
  if (n == 0 || broken_) return;
  if (!values[0].field || !values[n - 1].fieldEnd || (begin_ && values[0].field != last_ + 1)) {
    broken_ = true;
    return;
  }
  if (!begin_) begin_ = values[0].field;
  last_ = values[n - 1].fieldEnd;
}

inline std::string_view ReadFieldRun::Placed(std::string_view lasting) const noexcept {
  if (broken_ || !begin_) return {};
  const uintptr_t base = reinterpret_cast<uintptr_t>(lasting.data());
  const uintptr_t begin = reinterpret_cast<uintptr_t>(begin_), last = reinterpret_cast<uintptr_t>(last_);
  if (lasting.empty() || begin < base || last < begin || last - base >= lasting.size() || *last_ != ';') return {};
  size_t size = last - begin + 1;
  const size_t after = lasting.size() - (last - base) - 1;  // the bytes after the ";"
  if (after >= 2 && last_[1] == '\r' && last_[2] == '\n') size += 2;
  return {begin_, size};
}

inline std::string_view PlacedFieldsOf(const Kz_Value* values, size_t n, std::string_view lasting) noexcept {
  if (lasting.empty()) return {};
  ReadFieldRun run;
  run.Take(values, n);
  return run.Placed(lasting);
}

// How many parts a save's record lines are formed in, each by whichever thread comes to
// it (1: all by the saving thread): lines copied as they were read cost next to nothing
// (and would cost a copy more in a part's buffer), so only the bytes left to form count,
// a share of `bytes` as `toForm` of the `records` are: in parts of at least `partBytes`,
// no more than `mostParts` nor one a record; 1 when no helper thread is to be had.
size_t SaveParts(size_t bytes, size_t records, size_t toForm, size_t partBytes, size_t mostParts, size_t helpers) noexcept;

}  // namespace kz::typefiles
