// The C entry points of the virtual file system (see zuzer.h).
#include "zuzer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "EntryIndex.h"
#include "ShareWork.h"
#include "Wildcard.h"
#include "rudu/CatalogIndex.h"
#include "rudu/ErrorStore.h"
#include "rudu/FileObject.h"
#include "rudu/HandleTable.h"
#include "rudu/PathResolver.h"

// Fails the build if the find record changes size; the extern "C" functions below fill it through
// a caller's pointer, so its layout must stay fixed.
static_assert(sizeof(ZuZERFindData) == 516, "the find record is 516 bytes");

namespace {

using zuzer::EntryIndex;
using zuzer::FindRecord;

// Each thread keeps the error of its own last call. Every entry point except ZuZER_GetLastError
// and ZuZER_TranslateError clears it first, so it never reports an older call.
thread_local rudu::ErrorStore t_error;
using rudu::Quoted;

// Returns 0 so an entry point can write `return Fail(...)`, and 0 is its failure value.
int32_t Fail(int32_t code, std::string text) {
  t_error.Set(code, std::move(text));
  return 0;
}

// Texts for the general codes, passed to Translate; nullptr for any other code.
const char* GeneralText(int32_t code) {
  switch (code) {
    case ZUZER_ERR_ARGUMENT: return "Invalid argument";
    case ZUZER_ERR_HANDLE: return "Invalid handle";
    case ZUZER_ERR_PATTERN: return "Invalid search pattern";
    case ZUZER_ERR_FOLDER: return "Data folder not found";
    case ZUZER_ERR_CATALOG: return "Catalog cannot be read";
    case ZUZER_ERR_NO_MATCH: return "No file found";
    case ZUZER_ERR_TOO_LONG: return "Name too long for the find record";
    case ZUZER_ERR_NO_VFS: return "The virtual file system has not been created";
    default: return nullptr;
  }
}

// Shared by all threads and guarded by lock. filters grow with each ZuZER_AddVFSFilter. index is
// replaced whole by ZuZER_CreateVFS or added to by ZuZER_AppendCatalog. vfsHandle is made once, on
// first request.
struct State {
  std::mutex lock;
  std::vector<std::string> filters;
  std::shared_ptr<EntryIndex> index;
  bool created = false;
  int32_t vfsHandle = 0;
};

State& TheState() {
  static State* s = new State;  // never destroyed: handles may be closed while the process ends
  return *s;
}

// Holds no data: the handle's kind alone tells ZuZER_CatFindInit to search the current virtual
// file system.
struct VfsObject : rudu::HandleObject {};

struct ContextObject : rudu::HandleObject {
  std::shared_ptr<EntryIndex> index;  // null: the virtual file system as it is now
  std::string source;
};

// records is a copy taken when the search starts, so later changes to the virtual file system do
// not change an open search; next is the index of the next record to hand out.
struct FindObject : rudu::HandleObject {
  std::vector<FindRecord> records;
  size_t next = 0;
};

// A pattern's folder and last part; false with the error set.
bool SplitPattern(const char* pattern, std::string& folder, std::string& mask) {
  if (!pattern || !*pattern) {
    Fail(ZUZER_ERR_PATTERN, "No search pattern given");
    return false;
  }
  std::string p(pattern);
  for (char& c : p)
    if (c == '/') c = '\\';
  // Leading separators are dropped, so a rooted pattern searches from the top; a pattern made only
  // of separators is refused.
  size_t start = p.find_first_not_of('\\');
  if (start == std::string::npos) {
    Fail(ZUZER_ERR_PATTERN, "Search pattern " + Quoted(pattern) + " names nothing");
    return false;
  }
  p.erase(0, start);
  size_t slash = p.rfind('\\');
  folder = slash == std::string::npos ? std::string() : p.substr(0, slash);
  mask = slash == std::string::npos ? p : p.substr(slash + 1);
  if (mask.empty()) {
    Fail(ZUZER_ERR_PATTERN, "Search pattern " + Quoted(pattern) + " ends in a folder separator");
    return false;
  }
  if (!folder.empty()) {
    std::string norm, why;
    // Only the last part is a mask; the folder part must be a plain path, and it is replaced by
    // its normalised form.
    if (zuzer::Wildcard::HasWildcards(folder) || !rudu::PathResolver::NormaliseInner(folder, norm, why)) {
      Fail(ZUZER_ERR_PATTERN, "Search pattern " + Quoted(pattern) + " has an invalid folder part");
      return false;
    }
    folder = norm;
  }
  return true;
}

// Fills the record; false (with the error set) when a text does not fit.
bool Fill(const FindRecord& r, ZuZERFindData* data) {
  // A text exactly as long as its array is refused too, so the zeroed record always keeps a
  // terminating zero after the copied bytes.
  if (r.name.size() >= sizeof data->name || r.path.size() >= sizeof data->path) {
    Fail(ZUZER_ERR_TOO_LONG, "The name or path of " + Quoted(r.path.empty() ? r.name : r.path) +
                                 " is longer than the find record holds (254 bytes)");
    return false;
  }
  std::memset(data, 0, sizeof *data);
  data->kind = r.kind;
  std::memcpy(data->name, r.name.data(), r.name.size());
  std::memcpy(data->path, r.path.data(), r.path.size());
  return true;
}

// The next record that fits; false at the end.
bool Next(FindObject& f, ZuZERFindData* data) {
  // Records that do not fit are skipped, not ended on. At the end this returns false with no
  // error, unless the records skipped last left the too-long error set.
  while (f.next < f.records.size()) {
    if (Fill(f.records[f.next++], data)) return true;
  }
  return false;
}

// The handle is only made once a first record has been filled. When none fits, no handle is made,
// 0 is returned and the too-long error stays set. HandleAdd gives 0 when it can take no more.
int32_t StartFind(std::vector<FindRecord> records, const char* pattern, ZuZERFindData* data) {
  if (records.empty()) return Fail(ZUZER_ERR_NO_MATCH, "No file matches " + Quoted(pattern));
  auto f = std::make_shared<FindObject>();
  f->records = std::move(records);
  if (!Next(*f, data)) return 0;
  int32_t h = rudu::HandleAdd(f, rudu::kFindHandle);
  if (h == 0) return Fail(ZUZER_ERR_ARGUMENT, "No more handles");
  return h;
}

// True for a name of at least five characters that ends in ".cat" and has only digits before it.
// "0012.cat" passes; "12a.cat" fails, and so does ".cat" (four characters).
bool IsNumberedCatalog(const char* name) {
  size_t n = std::strlen(name);
  if (n < 5 || !rudu::PathResolver::HasExtension(name, ".cat")) return false;
  for (size_t i = 0; i + 4 < n; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Reads the numbered catalogs of a data folder, several at once (each is read and
// checked on its own); the results and errors in the order given.
std::vector<std::shared_ptr<const rudu::CatalogIndex>> OpenCatalogs(
    const std::string& folder, const std::vector<std::pair<unsigned long long, std::string>>& catalogs,
    std::vector<std::string>& whys) {
  // Each index k writes only its own slot in out and in whys, so the tasks need no lock; whys must
  // already hold one entry per catalog. With 10 catalogs, 10 / 4 = 2 helpers are asked for; fewer
  // than 4 catalogs ask for none.
  std::vector<std::shared_ptr<const rudu::CatalogIndex>> out(catalogs.size());
  // A few helpers: reading a catalog is short, and the folder walk runs beside them.
  const size_t helpers = zuzer::HelperThreads(std::min<size_t>(catalogs.size() / 4, 3));
  zuzer::ShareWork(catalogs.size(), helpers, [&](size_t k) {
    out[k] = rudu::CatalogIndex::Open(folder + "/" + catalogs[k].second, whys[k]);
  });
  return out;
}

}  // namespace

extern "C" {

// Filters are compared without case, after '/' becomes '\'. A repeated mask is not added again but
// still returns 1. A filter only reaches an index made later, by ZuZER_CreateVFS or by the first
// ZuZER_AppendCatalog.
int32_t ZuZER_AddVFSFilter(const char* mask) {
  t_error.Clear();
  if (!mask || !*mask) return Fail(ZUZER_ERR_ARGUMENT, "No filter mask given");
  std::string m(mask);
  for (char& c : m)
    if (c == '/') c = '\\';
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  for (const std::string& f : s.filters)
    if (rudu::EqualNoCase(f, m)) return 1;
  s.filters.push_back(m);
  return 1;
}

// The new index is built without the lock, from a copy of the filters, while finds go on against
// the old one. On a missing folder or failing catalogs the index is still finished and installed,
// and created is set, but 0 is returned.
int32_t ZuZER_CreateVFS(const char* dataDirectory) {
  t_error.Clear();
  State& s = TheState();
  std::vector<std::string> filters;
  {
    std::lock_guard<std::mutex> g(s.lock);
    filters = s.filters;
  }
  auto index = std::make_shared<EntryIndex>(filters);
  int32_t result = 1;
  std::string real;
  struct stat st;
  if (!dataDirectory || !*dataDirectory) {
    result = Fail(ZUZER_ERR_FOLDER, "No data folder given");
  } else if (!rudu::PathResolver::ResolveExisting(dataDirectory, real) || ::stat(real.c_str(), &st) != 0 ||
             !S_ISDIR(st.st_mode)) {
    result = Fail(ZUZER_ERR_FOLDER, "Data folder " + Quoted(dataDirectory) + " does not exist");
  } else {
    while (real.size() > 1 && real.back() == '/') real.pop_back();
    // The folder walk starts before the catalogs are listed and read, so both run at the same
    // time.
    index->StartDisk(real);
    std::vector<std::pair<unsigned long long, std::string>> catalogs;
    if (DIR* d = ::opendir(real.c_str())) {
      while (dirent* e = ::readdir(d))
        if (IsNumberedCatalog(e->d_name))
          catalogs.emplace_back(std::strtoull(e->d_name, nullptr, 10), e->d_name);
      ::closedir(d);
    }
    // Sorted by number, then by name: "2.cat" comes before "10.cat", and "01.cat" before "1.cat".
    std::sort(catalogs.begin(), catalogs.end());
    std::vector<std::string> whys(catalogs.size());
    const auto loaded = OpenCatalogs(real, catalogs, whys);
    std::string errors;
    for (size_t k = 0; k < catalogs.size(); ++k) {
      if (!loaded[k]) {
        // A catalog that cannot be read is left out. Its reason is joined to the others with "; ",
        // and the rest are still added.
        errors += errors.empty() ? whys[k] : "; " + whys[k];
        continue;
      }
      index->AddCatalog(loaded[k]);
    }
    // The catalogs are indexed while the walk goes on; when it is over already, its
    // layer is added first and all of them are indexed at once (Finish).
    if (!index->WalkDone()) index->IndexAdded();
    index->AddDisk(real);
    if (!errors.empty()) result = Fail(ZUZER_ERR_CATALOG, errors);
  }
  index->Finish();
  std::shared_ptr<EntryIndex> old;  // let go of after the lock: finds need not wait for it
  // g is declared after old, so the lock is released before the previous index is destroyed.
  std::lock_guard<std::mutex> g(s.lock);
  old = std::move(s.index);
  s.index = index;
  s.created = true;
  return result;
}

// The catalog is read before the lock is taken. It is then added to the shared index in place, and
// Finish runs again after each catalog. Without a virtual file system, one is made from the
// current filters.
int32_t ZuZER_AppendCatalog(const char* catalogPath) {
  t_error.Clear();
  if (!catalogPath || !*catalogPath) return Fail(ZUZER_ERR_ARGUMENT, "No catalog given");
  std::string why;
  auto cat = rudu::CatalogIndex::Open(catalogPath, why);
  if (!cat) return Fail(ZUZER_ERR_CATALOG, why);
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.index) {
    s.index = std::make_shared<EntryIndex>(s.filters);
    s.created = true;
  }
  s.index->AddCatalog(cat);
  s.index->Finish();
  return 1;
}

// The search runs under the lock and copies its records out; the find handle is made after the
// lock is released.
int32_t ZuZER_FindFirstFile(const char* pattern, ZuZERFindData* data) {
  t_error.Clear();
  if (!data) return Fail(ZUZER_ERR_ARGUMENT, "No find record given");
  std::string folder, mask;
  if (!SplitPattern(pattern, folder, mask)) return 0;
  std::vector<FindRecord> records;
  {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.index) return Fail(ZUZER_ERR_NO_VFS, "The virtual file system has not been created");
    s.index->Find(folder, mask, records);
  }
  return StartFind(std::move(records), pattern, data);
}

// Returns 1 while records remain and 0 at the end. The handle stays valid until ZuZER_FindClose.
int32_t ZuZER_FindNextFile(int32_t find, ZuZERFindData* data) {
  t_error.Clear();
  auto f = rudu::HandleGetAs<FindObject>(find, rudu::kFindHandle);
  if (!f) return Fail(ZUZER_ERR_HANDLE, "Invalid find handle " + std::to_string(find));
  if (!data) return Fail(ZUZER_ERR_ARGUMENT, "No find record given");
  return Next(*f, data) ? 1 : 0;
}

// Handle 0 returns 0 with no error set. Both find handles and find contexts are closed here.
int32_t ZuZER_FindClose(int32_t find) {
  t_error.Clear();
  if (find == 0) return 0;
  int32_t kind = rudu::HandleKindOf(find);
  if (kind != rudu::kFindHandle && kind != rudu::kCatFindContext)
    return Fail(ZUZER_ERR_HANDLE, "Invalid find handle " + std::to_string(find));
  rudu::HandleRemove(find);
  return 1;
}

// The same handle is returned on every later call, even after the virtual file system is created
// again, because its object holds no index.
int32_t ZuZER_GetVFSHandle(void) {
  t_error.Clear();
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.created) return Fail(ZUZER_ERR_NO_VFS, "The virtual file system has not been created");
  if (s.vfsHandle == 0) s.vfsHandle = rudu::HandleAdd(std::make_shared<VfsObject>(), rudu::kVfsHandle);
  return s.vfsHandle;
}

// A virtual file system handle gives a context with no index of its own, which searches whatever
// index is current at each search. A catalog handle gives an index of that one catalog, built here
// once.
int32_t ZuZER_CatFindInit(int32_t catalog) {
  t_error.Clear();
  auto ctx = std::make_shared<ContextObject>();
  const int32_t kind = rudu::HandleKindOf(catalog);
  if (kind == rudu::kVfsHandle) {
    ctx->source = "the virtual file system";
  } else if (auto cat = rudu::CatalogOfHandle(catalog)) {
    ctx->index = std::make_shared<EntryIndex>();
    ctx->index->AddCatalog(cat);
    ctx->index->Finish();
    ctx->source = "catalog " + Quoted(cat->CatalogPath());
  } else {
    return Fail(ZUZER_ERR_HANDLE, "Invalid catalog handle " + std::to_string(catalog));
  }
  int32_t h = rudu::HandleAdd(ctx, rudu::kCatFindContext);
  if (h == 0) return Fail(ZUZER_ERR_ARGUMENT, "No more handles");
  return h;
}

int32_t ZuZER_CatFindFirstFile(int32_t context, const char* pattern, ZuZERFindData* data) {
  t_error.Clear();
  auto ctx = rudu::HandleGetAs<ContextObject>(context, rudu::kCatFindContext);
  if (!ctx) return Fail(ZUZER_ERR_HANDLE, "Invalid find context " + std::to_string(context));
  if (!data) return Fail(ZUZER_ERR_ARGUMENT, "No find record given");
  std::string folder, mask;
  if (!SplitPattern(pattern, folder, mask)) return 0;
  std::vector<FindRecord> records;
  // Before any virtual file system exists this finds nothing, so the result is a no-match error,
  // not ZUZER_ERR_NO_VFS.
  if (ctx->index) {
    ctx->index->Find(folder, mask, records);
  } else {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.index) s.index->Find(folder, mask, records);
  }
  if (records.empty()) return Fail(ZUZER_ERR_NO_MATCH, "No file matches " + Quoted(pattern) + " in " + ctx->source);
  return StartFind(std::move(records), pattern, data);
}

// Does not clear the error, so it reports the previous call on this thread.
int32_t ZuZER_GetLastError(void) { return t_error.Code(); }

// GeneralText is passed as the source of texts for the general codes; the stored error is not
// cleared.
int32_t ZuZER_TranslateError(int32_t code, char* buffer, int32_t size, int32_t* needed) {
  return t_error.Translate(code, buffer, size, needed, GeneralText);
}

}  // extern "C"
