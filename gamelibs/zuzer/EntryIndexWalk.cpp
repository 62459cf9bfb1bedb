// The disk's layer of the entry index: its folders walked in the order of their names
// (the first levels here, the folders below them on several threads at once), and the
// walk StartDisk begins beside the catalogs for AddDisk to take.
#include "EntryIndex.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string.h>  // memrchr
#include <system_error>
#include <thread>

#include "ShareWork.h"
#include "rudu/PathResolver.h"

namespace zuzer {

using rudu::HashNoCase;

bool EntryIndex::ReadFolder(Layer& layer, const std::string& diskFolder, const std::string& rel,
                            std::vector<std::string>& subfolders) const {
  subfolders.clear();
  DIR* d = ::opendir(diskFolder.c_str());
  if (!d) return false;
  const auto folder = static_cast<uint32_t>(layer.diskFolders.size());
  layer.diskFolders.emplace_back(static_cast<uint32_t>(layer.names.size()), static_cast<uint32_t>(rel.size()));
  layer.names += rel;
  const FilterResult filter = FilterFolder(rel);
  const auto nameStart = static_cast<uint32_t>(rel.empty() ? 0 : rel.size() + 1);
  while (dirent* de = ::readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    unsigned char type = de->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      const std::string full = diskFolder + "/" + n;
      struct stat st;
      if (::lstat(full.c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        // A link to a file is indexed; links to folders are not followed.
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        type = DT_REG;
      } else {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
    }
    if (type == DT_DIR) {
      subfolders.emplace_back(n);
      continue;
    }
    if (type != DT_REG || filter == kNoneOf) continue;
    const size_t length = std::strlen(n);
    // "\" separates folders in the index: such a name could never be opened.
    if (std::memchr(n, '\\', length) != nullptr) continue;
    const size_t start = layer.names.size();
    if (!rel.empty()) {
      layer.names += rel;
      layer.names += '\\';
    }
    layer.names.append(n, length);
    const std::string_view p(layer.names.data() + start, layer.names.size() - start);
    if (filter == kEach && !Passes(p)) {
      layer.names.resize(start);
      continue;
    }
    const char* dot = static_cast<const char*>(::memrchr(n, '.', length));
    const auto stemEnd = static_cast<uint32_t>(dot && dot > n ? nameStart + (dot - n) : p.size());
    layer.diskItems.push_back(
        Item{static_cast<uint32_t>(start), static_cast<uint32_t>(p.size()), nameStart, stemEnd, 0, HashNoCase(p.substr(0, stemEnd))});
  }
  ::closedir(d);
  layer.diskItemFolders.resize(layer.diskItems.size(), folder);  // the files just read lie in this folder
  // The subfolders to enter, in the order of their names.
  std::sort(subfolders.begin(), subfolders.end());
  size_t kept = 0;
  for (std::string& sub : subfolders) {
    std::string childRel = rel.empty() ? std::move(sub) : rel + "\\" + sub;
    if (CouldEnter(childRel + "\\")) subfolders[kept++] = std::move(childRel);
  }
  subfolders.resize(kept);
  return true;
}

void EntryIndex::WalkDisk(Layer& layer, const std::string& diskFolder, const std::string& rel, int depth) const {
  if (depth > 64) return;
  std::vector<std::string> subfolders;
  if (!ReadFolder(layer, diskFolder, rel, subfolders)) return;
  const size_t skip = rel.empty() ? 0 : rel.size() + 1;
  for (const std::string& childRel : subfolders)
    WalkDisk(layer, diskFolder + "/" + childRel.substr(skip), childRel, depth + 1);
}

// Appends a walk's layer to another, as if one walk had gone on into it.
void EntryIndex::AppendWalk(Layer& to, const Layer& from) {
  const auto base = static_cast<uint32_t>(to.names.size());
  const auto folderBase = static_cast<uint32_t>(to.diskFolders.size());
  for (const auto& f : from.diskFolders) to.diskFolders.emplace_back(f.first + base, f.second);
  for (Item item : from.diskItems) {
    item.pathOffset += base;
    to.diskItems.push_back(item);
  }
  for (const uint32_t folder : from.diskItemFolders) to.diskItemFolders.push_back(folder + folderBase);
  to.names += from.names;
}

// Walks the folders below the root as WalkDisk does, the first levels here and the
// folders below them on several threads at once (reading folders is mostly the
// system's time, and folders are read independently); the parts are joined in the
// order one walk would have found them.
void EntryIndex::WalkDiskSplit(Layer& layer, int helpers) const {
  struct Part {
    std::string disk, rel;
    int depth = 0;
    Layer own;                     // the folder alone, or with all below it
    std::vector<size_t> children;  // the parts of its subfolders (read here)
  };
  std::deque<Part> parts;
  parts.emplace_back().disk = layer.root;
  std::vector<size_t> level{0};
  std::vector<std::string> subs;
  constexpr size_t kEnoughParts = 16;
  while (!level.empty() && (level.size() < kEnoughParts || helpers == 0)) {
    std::vector<size_t> next;
    for (size_t id : level) {
      if (parts[id].depth > 64 || !ReadFolder(parts[id].own, parts[id].disk, parts[id].rel, subs)) continue;
      const size_t skip = parts[id].rel.empty() ? 0 : parts[id].rel.size() + 1;
      for (std::string& childRel : subs) {
        parts[id].children.push_back(parts.size());
        next.push_back(parts.size());
        Part& child = parts.emplace_back();  // a deque: parts[id] stays where it is
        child.disk = parts[id].disk + "/" + childRel.substr(skip);
        child.rel = std::move(childRel);
        child.depth = parts[id].depth + 1;
      }
    }
    level = std::move(next);
  }
  // The rest: each part a whole walk of its own, taken in turn by the walkers.
  ShareWork(level.size(), static_cast<size_t>(helpers), [&](size_t k) {
    Part& part = parts[level[k]];
    WalkDisk(part.own, part.disk, part.rel, part.depth);
  });
  // Joined in the order of one walk: a folder, then each of its subfolders' parts.
  size_t names = 0, items = 0, folders = 0;
  for (const Part& part : parts) {
    names += part.own.names.size();
    items += part.own.diskItems.size();
    folders += part.own.diskFolders.size();
  }
  layer.names.reserve(names);
  layer.diskItems.reserve(items);
  layer.diskItemFolders.reserve(items);
  layer.diskFolders.reserve(folders);
  std::vector<size_t> stack{0};
  while (!stack.empty()) {
    Part& part = parts[stack.back()];
    stack.pop_back();
    AppendWalk(layer, part.own);
    for (auto c = part.children.rbegin(); c != part.children.rend(); ++c) stack.push_back(*c);
  }
}

std::unique_ptr<EntryIndex::Layer> EntryIndex::ScanDisk(const std::string& root) const {
  auto layer = std::make_unique<Layer>();
  layer->disk = true;
  layer->root = root;
  while (layer->root.size() > 1 && layer->root.back() == '/') layer->root.pop_back();
  // With no helper to be had, one walk in the order of the names (the split would
  // only copy every part once more).
  if (const int helpers = static_cast<int>(HelperThreads(2)))
    WalkDiskSplit(*layer, helpers);
  else
    WalkDisk(*layer, layer->root, std::string(), 0);
  if (layer->diskFolders.empty()) layer->diskFolders.emplace_back(0, 0);  // the top, even when unreadable
  layer->text = layer->names.data();
  layer->items = layer->diskItems.data();
  layer->itemFolders = layer->diskItemFolders.data();
  layer->count = layer->diskItems.size();
  return layer;
}

// A walk StartDisk began: done by whichever thread claims it first, the one started
// for it or AddDisk's.
struct EntryIndex::PendingWalk {
  std::string root;
  std::atomic<bool> claimed{false};
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::unique_ptr<Layer> layer;
  std::exception_ptr error;

  void Run(const EntryIndex& index) {
    try {
      layer = index.ScanDisk(root);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> g(lock);
    done = true;
    finished.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> g(lock);
    finished.wait(g, [this] { return done; });
  }
};

EntryIndex::~EntryIndex() {
  // A walk under way reads the filters: it ends before they go.
  if (pending_ && pending_->claimed.exchange(true)) pending_->Wait();
}

size_t EntryIndex::WalkRoom(size_t indexing) const {
  if (!pending_) return 0;
  {
    std::lock_guard<std::mutex> g(pending_->lock);
    if (pending_->done) return pending_->layer ? pending_->layer->count : 0;
  }
  return indexing / 4;
}

bool EntryIndex::WalkDone() const {
  if (!pending_) return true;
  std::lock_guard<std::mutex> g(pending_->lock);
  return pending_->done;
}

void EntryIndex::StartDisk(const std::string& root) {
  if (pending_ && pending_->claimed.exchange(true)) pending_->Wait();
  pending_ = std::make_shared<PendingWalk>();
  pending_->root = root;
  if (HelperThreads(1) == 0) {
    // One processor: a walk beside the catalogs would only take turns with them. It
    // is done now, and its count sizes the table.
    pending_->claimed = true;
    pending_->Run(*this);
    return;
  }
  try {
    // The walk reads only the filters, which never change after construction.
    std::thread([walk = pending_, this] {
      if (!walk->claimed.exchange(true)) walk->Run(*this);
    }).detach();
  } catch (const std::system_error&) {
    // no thread to be had: AddDisk walks itself
  }
}

void EntryIndex::AddDisk(const std::string& root) {
  std::unique_ptr<Layer> layer;
  if (const std::shared_ptr<PendingWalk> walk = std::move(pending_)) {
    if (!walk->claimed.exchange(true)) {
      if (walk->root == root) layer = ScanDisk(root);  // its thread has not begun: walk here
    } else {
      walk->Wait();
      if (walk->error) std::rethrow_exception(walk->error);
      if (walk->root == root) layer = std::move(walk->layer);
    }
  }
  if (!layer) layer = ScanDisk(root);
  layer->base = static_cast<uint32_t>(items_);
  items_ += layer->count;
  bases_.push_back(layer->base);
  layers_.push_back(std::move(layer));
}

}  // namespace zuzer
