// Reading the generic layout: the version, the record count, and the records, each of
// a size the file's type (and version) gives, read several at a time; TShips, whose
// records are lines, is read in TxtParserShips.cpp.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/AppError.h"
#include "core/Common.h"
#include "core/KzConst.h"
#include "typefiles/TxtParser.h"
#include "typefiles/TxtParserRead.h"
#include "typefiles/model/SaveRules.h"
#include "videdoded.h"

namespace {
constexpr const char* kCrLf = "\r\n";
}  // namespace

using kz::AppError;
using kz::Variant;
using kz::txtread::CountOf;
using kz::txtread::WholeText;
using namespace mdlKzConst;

bool clsTxtParser::ReadGeneric(int32_t type) {
  try {
    const Variant version = LoadValue(kKzValueNumber);
    version_ = kz::CLng(version);
    versionText_ = WholeText(version, scratch_->s);
    const Variant countValue = LoadValue(kKzValueNumber);
    int64_t count = CountOf(countValue, "record count");
    countText_ = WholeText(countValue, scratch_->s);
    countRead_ = count;
    // Each value of a record takes at least its separator.
    ReserveRecords(count, type == kTShips ? 1 : RecordSizeOf(type), type == kTShips ? 0 : RecordSizeOf(type));
    // The size of a record of the file, known before its first record is read.
    const int32_t size = type == kTShips || count == 0 ? 0 : FixedRecordSize(type);
    if (type != kTShips && count > 0 && size <= 0) return false;
    if (type != kTShips) return ReadFixedRecords(count, size, type);
    for (int64_t i = 0; i < count; ++i) {
      clsTXTObject* record = ReadShipRecord();
      if (!record) return false;
      FileRead(*record, type);
    }
    return ShipLinesEndTheFile();
  } catch (const AppError& e) {
    SetError(std::string("Error loading T file:") + kCrLf + e.Description);
    return false;
  }
}

int32_t clsTxtParser::FixedRecordSize(int32_t type) {
  int32_t size = RecordSizeOf(type);
  if (type == kTNebula && version_ <= 13) size = 27;
  if (type == kTMissiles && version_ < 48) {
    SetError("This is old version of the file (ver. " + std::to_string(version_) + ")." + kCrLf + kCrLf +
             "It is not supported by this version of " + kz::GetAppTitle() + ".");
    return 0;
  }
  if (size <= 0) {
    SetError("Unknown size of entries in file. Cannot load.");
    return 0;
  }
  return size;
}

void clsTxtParser::FileRead(clsTXTObject& record, int32_t type) {
  record.id = ++counter_;
  record.Dirty = false;
  record.otype = type;
  AppendStored(record);
}

bool clsTxtParser::ReadFixedRecords(int64_t count, int32_t size, int32_t type) {
  // As many records a tokenizer call as a batch holds (never a value past the last).
  constexpr int32_t kBatch = 256;
  if (count <= 0) return true;
  if (size > kBatch) {
    for (int64_t i = 0; i < count; ++i) {
      clsTXTObject* record = ReadFixedRecord(size);
      if (!record) return false;
      FileRead(*record, type);
    }
    return true;
  }
  if (!lineBatch_) lineBatch_ = std::make_unique<Kz_Value[]>(kBatch);
  Kz_Value* const batch = lineBatch_.get();
  const int64_t each = kBatch / size;
  for (int64_t i = 0; i < count;) {
    const int32_t records = static_cast<int32_t>(std::min(each, count - i));
    const int32_t got = Kz_TXTLoadValues(doc_, kKzValueAny | kKzValuePlaced, batch, records * size);
    const int32_t whole = got / size;
    for (int32_t k = 0; k < whole; ++k) {
      clsTXTObject* record = NewLoadedRecord(static_cast<size_t>(size));
      record->PushRead(batch + k * size, size, inPlace_, true);
      record->NoteReadFields(kz::typefiles::PlacedFieldsOf(batch + k * size, static_cast<size_t>(size), inPlace_));
      NoteLastRead(batch[k * size + size - 1]);
      FileRead(*record, type);
    }
    if (whole < records) {
      // The file ends, or a value fails, within the next record.
      std::string text = LibraryError();
      SetError(text.empty() ? "Attempt to read at EOF" : text);
      return false;
    }
    i += records;
  }
  return true;
}

clsTXTObject* clsTxtParser::ReadFixedRecord(int32_t size) {
  try {
    clsTXTObject* record = NewLoadedRecord(static_cast<size_t>(size));
    AppendValues(*record, size);
    return record;
  } catch (const AppError& e) {
    SetError(e.Description);
    return nullptr;
  }
}
