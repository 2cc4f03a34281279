#pragma once
// An in-memory file system for the channel tests: directories, regular files, hard links and
// devices, with counts of every call and failures injected into the n-th call of a kind, over
// the whole run or within one opening of a path.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/host/file_system.h"
#include "runtime/host/system.h"

namespace twolist::fakes {

class FakeFileSystem final : public host::FileSystem {
 public:
  enum class Call {
    listDirectory,
    visitDirectory,
    statusOfEntry,  // one for each name that a visitDirectory's visitor wants
    statusOfPath,
    openForReading,
    openForWriting,
    create,
    statusOfHandle,
    prepareDevice,
    read,
    write,
    cutAtPosition,
    close,
  };

  FakeFileSystem() : root_(makeNode(host::FileKind::directory)) {}

  // Adds a regular file (and any missing directories above it) or replaces its content.
  void addFile(const std::string& path, std::string content) {
    add(path, host::FileKind::regular)->data = std::move(content);
  }
  void addDirectory(const std::string& path) { add(path, host::FileKind::directory); }
  // When the file at path was last changed (every node starts at the host's earliest time).
  void setModified(const std::string& path, host::FileTime time) { find(path)->modified = time; }
  // The size the file's status gives from now on, in place of its content's (a big file).
  void setStatusSize(const std::string& path, std::uint64_t size) { find(path)->statusSize = size; }
  // A device whose reads give input, one read at a time; what is written to it is output(path).
  void addDevice(const std::string& path, std::string input = {},
                 host::FileKind kind = host::FileKind::characterDevice) {
    add(path, kind)->data = std::move(input);
  }
  // A second name for an existing node.
  void addLink(const std::string& existing, const std::string& link) {
    std::shared_ptr<Node> node = find(existing);
    parentOf(link)->entries[leafOf(link)] = node;
  }

  bool exists(const std::string& path) const { return find(path) != nullptr; }
  std::string content(const std::string& path) const { return find(path)->data; }
  std::string output(const std::string& path) const { return find(path)->written; }
  int calls(Call call) const { return counts_.contains(call) ? counts_.at(call) : 0; }
  std::size_t openHandles() const { return handles_.size(); }
  // The paths of the handles closed, in order.
  const std::vector<std::string>& closed() const { return closed_; }

  // The n-th call of the kind (counted from 1, from the start) fails as given.
  void failCall(Call call, int nth, host::FileFailure failure) { failures_[{call, nth}] = failure; }
  // The n-th call of the kind made in the k-th opening of path (both counted from 1) fails as
  // given. Each call that opens path (openForReading, openForWriting, create) begins an opening
  // and is its first call of that kind; the calls on the handle it gives belong to it.
  void failCallInOpening(const std::string& path, int opening, Call call, int nth,
                         host::FileFailure failure) {
    openingFailures_[{path, opening, call, nth}] = failure;
  }
  // The n-th write stores only count bytes and says so.
  void shortenWrite(int nth, std::size_t count) { shortWrites_[nth] = count; }
  // The n-th write leaves by EndingSignal before it stores anything, as a signal that ends the
  // run does.
  void endRunAtWrite(int nth, int signal) { endingWrites_[nth] = signal; }
  // The n-th read gives at most count bytes (at least 1), as a host may.
  void shortenRead(int nth, std::size_t count) {
    shortReads_[nth] = std::max<std::size_t>(count, 1);
  }
  // Directories list their names in reverse order from now on.
  void reverseListings() { reversed_ = true; }

  host::FileFailure listDirectory(const std::string& directory,
                                  std::vector<std::string>& names) override {
    if (const auto failure = injected(Call::listDirectory)) return *failure;
    const std::shared_ptr<Node> node = find(directory);
    if (!node || node->kind != host::FileKind::directory) return host::FileFailure::pathNotFound;
    names.clear();
    for (const auto& [name, entry] : node->entries) names.push_back(name);
    if (reversed_) std::reverse(names.begin(), names.end());
    return host::FileFailure::none;
  }

  host::FileFailure visitDirectory(const std::string& directory,
                                   host::DirectoryVisitor& visitor) override {
    if (const auto failure = injected(Call::visitDirectory)) return *failure;
    const std::shared_ptr<Node> node = find(directory);
    if (!node || node->kind != host::FileKind::directory) return host::FileFailure::pathNotFound;
    std::vector<const std::pair<const std::string, std::shared_ptr<Node>>*> entries;
    for (const auto& entry : node->entries) entries.push_back(&entry);
    if (reversed_) std::reverse(entries.begin(), entries.end());
    for (const auto* entry : entries) {
      if (!visitor.wants(entry->first)) continue;
      if (const auto failure = injected(Call::statusOfEntry)) {
        visitor.take(entry->first, *failure, host::FileStatus{});
      } else {
        visitor.take(entry->first, host::FileFailure::none, statusFrom(*entry->second));
      }
    }
    return host::FileFailure::none;
  }

  host::FileFailure statusOf(const std::string& path, host::FileStatus& status) override {
    if (const auto failure = injected(Call::statusOfPath)) return *failure;
    const std::shared_ptr<Node> node = find(path);
    if (!node) return host::FileFailure::notFound;
    status = statusFrom(*node);
    return host::FileFailure::none;
  }

  host::FileFailure openForReading(const std::string& path, host::FileHandle& handle) override {
    const int opening = ++openings_[path];
    if (const auto failure = injectedInOpening(Call::openForReading, path, opening)) {
      return *failure;
    }
    return open(path, false, opening, handle);
  }

  host::FileFailure openForWriting(const std::string& path, host::FileHandle& handle) override {
    const int opening = ++openings_[path];
    if (const auto failure = injectedInOpening(Call::openForWriting, path, opening)) {
      return *failure;
    }
    return open(path, true, opening, handle);
  }

  host::FileFailure create(const std::string& path, host::FileHandle& handle) override {
    const int opening = ++openings_[path];
    if (const auto failure = injectedInOpening(Call::create, path, opening)) return *failure;
    const std::shared_ptr<Node> parent = find(directoryOf(path));
    if (!parent || parent->kind != host::FileKind::directory) {
      return host::FileFailure::pathNotFound;
    }
    std::shared_ptr<Node>& entry = parent->entries[leafOf(path)];
    if (!entry) entry = makeNode(host::FileKind::regular);
    return open(path, true, opening, handle);
  }

  host::FileFailure statusOf(host::FileHandle handle, host::FileStatus& status) override {
    if (const auto failure = injectedOn(Call::statusOfHandle, handle)) return *failure;
    if (!handles_.contains(handle)) return host::FileFailure::other;
    status = statusFrom(*handles_.at(handle).node);
    return host::FileFailure::none;
  }

  host::FileFailure prepareDevice(host::FileHandle handle) override {
    if (const auto failure = injectedOn(Call::prepareDevice, handle)) return *failure;
    return handles_.contains(handle) ? host::FileFailure::none : host::FileFailure::other;
  }

  host::FileFailure read(host::FileHandle handle, char* buffer, std::size_t size,
                         std::size_t& count) override {
    if (const auto failure = injectedOn(Call::read, handle)) return *failure;
    if (!handles_.contains(handle) || handles_.at(handle).writable) return host::FileFailure::other;
    OpenFile& file = handles_.at(handle);
    Node& node = *file.node;
    std::size_t& position = isDevice(node) ? node.devicePosition : file.position;
    count = std::min(size, node.data.size() - std::min(position, node.data.size()));
    if (const auto shortened = shortReads_.find(calls(Call::read));
        shortened != shortReads_.end()) {
      count = std::min(count, shortened->second);
    }
    std::copy_n(node.data.begin() + static_cast<std::ptrdiff_t>(position), count, buffer);
    position += count;
    return host::FileFailure::none;
  }

  host::FileFailure write(host::FileHandle handle, const char* data, std::size_t size,
                          std::size_t& count) override {
    if (const auto failure = injectedOn(Call::write, handle)) return *failure;
    if (const auto ending = endingWrites_.find(calls(Call::write)); ending != endingWrites_.end()) {
      throw host::EndingSignal{ending->second};
    }
    if (!handles_.contains(handle) || !handles_.at(handle).writable)
      return host::FileFailure::other;
    count = size;
    if (const auto shortened = shortWrites_.find(calls(Call::write));
        shortened != shortWrites_.end()) {
      count = std::min(size, shortened->second);
    }
    OpenFile& file = handles_.at(handle);
    Node& node = *file.node;
    if (isDevice(node)) {
      node.written.append(data, count);
      return host::FileFailure::none;
    }
    if (node.data.size() < file.position + count) node.data.resize(file.position + count);
    std::copy_n(data, count, node.data.begin() + static_cast<std::ptrdiff_t>(file.position));
    file.position += count;
    return host::FileFailure::none;
  }

  host::FileFailure cutAtPosition(host::FileHandle handle) override {
    if (const auto failure = injectedOn(Call::cutAtPosition, handle)) return *failure;
    if (!handles_.contains(handle)) return host::FileFailure::other;
    OpenFile& file = handles_.at(handle);
    if (isDevice(*file.node)) return host::FileFailure::other;
    file.node->data.resize(std::min(file.node->data.size(), file.position));
    return host::FileFailure::none;
  }

  // The handle is gone even when the close is made to fail.
  host::FileFailure close(host::FileHandle handle) override {
    const auto failure = injectedOn(Call::close, handle);
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return host::FileFailure::other;
    closed_.push_back(found->second.path);
    handles_.erase(found);
    return failure.value_or(host::FileFailure::none);
  }

 private:
  struct Node {
    host::FileKind kind = host::FileKind::regular;
    std::uint64_t inode = 0;
    std::string data;     // a file's bytes, or what a device gives to reads
    std::string written;  // what was written to a device
    std::size_t devicePosition = 0;
    host::FileTime modified;
    std::optional<std::uint64_t> statusSize;
    std::map<std::string, std::shared_ptr<Node>> entries;
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string path;
    bool writable = false;
    std::size_t position = 0;
    int opening = 0;                 // which opening of path gave the handle
    std::map<Call, int> callCounts;  // the calls of each kind in that opening
  };

  static bool isDevice(const Node& node) {
    return node.kind == host::FileKind::characterDevice || node.kind == host::FileKind::fifo;
  }
  static host::FileStatus statusFrom(const Node& node) {
    return host::FileStatus{node.kind, host::FileIdentity{1, node.inode},
                            node.statusSize.value_or(node.data.size()), node.modified};
  }
  static std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  static std::string leafOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  std::shared_ptr<Node> makeNode(host::FileKind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->inode = ++lastInode_;
    return node;
  }

  std::shared_ptr<Node> find(const std::string& path) const {
    std::shared_ptr<Node> node = root_;
    std::size_t start = 0;
    while (node && start < path.size()) {
      const std::size_t slash = std::min(path.find('/', start), path.size());
      const auto entry = node->entries.find(path.substr(start, slash - start));
      node = entry == node->entries.end() ? nullptr : entry->second;
      start = slash + 1;
    }
    return node;
  }

  std::shared_ptr<Node> parentOf(const std::string& path) {
    const std::string directory = directoryOf(path);
    if (!directory.empty() && !exists(directory)) add(directory, host::FileKind::directory);
    return find(directory);
  }

  std::shared_ptr<Node> add(const std::string& path, host::FileKind kind) {
    std::shared_ptr<Node>& entry = parentOf(path)->entries[leafOf(path)];
    if (!entry) entry = makeNode(kind);
    return entry;
  }

  host::FileFailure open(const std::string& path, bool writable, int opening,
                         host::FileHandle& handle) {
    const std::shared_ptr<Node> parent = find(directoryOf(path));
    if (!parent || parent->kind != host::FileKind::directory) {
      return host::FileFailure::pathNotFound;
    }
    const std::shared_ptr<Node> node = find(path);
    if (!node) return host::FileFailure::notFound;
    if (writable && node->kind == host::FileKind::directory) {
      return host::FileFailure::accessDenied;
    }
    handle = ++lastHandle_;
    handles_[handle] = OpenFile{node, path, writable, 0, opening, {}};
    return host::FileFailure::none;
  }

  std::optional<host::FileFailure> injected(Call call) {
    const int nth = ++counts_[call];
    const auto found = failures_.find({call, nth});
    if (found == failures_.end()) return std::nullopt;
    return found->second;
  }

  std::optional<host::FileFailure> inOpening(const std::string& path, int opening, Call call,
                                             int nth) const {
    const auto found = openingFailures_.find({path, opening, call, nth});
    if (found == openingFailures_.end()) return std::nullopt;
    return found->second;
  }

  // A call that begins an opening of path.
  std::optional<host::FileFailure> injectedInOpening(Call call, const std::string& path,
                                                     int opening) {
    const auto failure = injected(call);
    if (failure) return failure;
    return inOpening(path, opening, call, 1);
  }

  // A call on an open handle; an unknown handle belongs to no opening.
  std::optional<host::FileFailure> injectedOn(Call call, host::FileHandle handle) {
    const auto failure = injected(call);
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return failure;
    OpenFile& file = found->second;
    const int nth = ++file.callCounts[call];
    if (failure) return failure;
    return inOpening(file.path, file.opening, call, nth);
  }

  std::uint64_t lastInode_ = 0;  // before root_, which takes the first number
  std::shared_ptr<Node> root_;
  host::FileHandle lastHandle_ = 2;
  std::map<host::FileHandle, OpenFile> handles_;
  std::map<Call, int> counts_;
  std::map<std::pair<Call, int>, host::FileFailure> failures_;
  std::map<std::string, int> openings_;
  std::map<std::tuple<std::string, int, Call, int>, host::FileFailure> openingFailures_;
  std::map<int, std::size_t> shortWrites_;
  std::map<int, int> endingWrites_;
  std::map<int, std::size_t> shortReads_;
  bool reversed_ = false;
  std::vector<std::string> closed_;
};

}  // namespace twolist::fakes
