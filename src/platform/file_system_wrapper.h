/*
 * Provides two forwarding bases. FileSystemWrapper holds a reference to another FileSystem and
 * passes each call on to it unchanged. FileWrapper owns a File and does the same for each of its
 * calls. A subclass overrides only the calls it alters and can call the base method to pass a call
 * on, as the fault-injecting file system does after counting. The wrapped FileSystem is not owned
 * and must outlive the wrapper; the wrapped File is owned and is destroyed with it.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace rovendal::platform {

// A FileSystem that passes every call to a wrapped one. A subclass overrides only the calls it
// changes (fault injection, watching, answering for the real thing) and inherits the rest.
class FileSystemWrapper : public FileSystem {
 public:
  // Only the reference is kept, so `target` must stay alive for as long as this wrapper is used.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  // The file system every call goes to.
  FileSystem& target() const { return target_; }

  Result<Metadata> metadata(const WinPath& path, bool follow_links) override {
    return target_.metadata(path, follow_links);
  }
  Result<std::vector<std::string>> list_directory(const WinPath& path) override {
    return target_.list_directory(path);
  }
  Result<std::unique_ptr<File>> open(const WinPath& path, OpenMode mode) override {
    return target_.open(path, mode);
  }
  Result<void> create_directory(const WinPath& path) override {
    return target_.create_directory(path);
  }
  Result<void> create_directories(const WinPath& path) override {
    return target_.create_directories(path);
  }
  Result<void> rename(const WinPath& from, const WinPath& to) override {
    return target_.rename(from, to);
  }
  Result<void> remove_file(const WinPath& path) override { return target_.remove_file(path); }
  Result<void> remove_directory(const WinPath& path) override {
    return target_.remove_directory(path);
  }
  Result<void> remove_tree(const WinPath& path) override { return target_.remove_tree(path); }
  Result<void> copy_file(const WinPath& from, const WinPath& to) override {
    return target_.copy_file(from, to);
  }
  Result<WinPath> canonicalize(const WinPath& path) override { return target_.canonicalize(path); }
  // Inside this method `target` names the link's target path, hiding the target() accessor; the
  // call is forwarded through the member target_.
  Result<void> create_link(const WinPath& target, const WinPath& link, bool directory) override {
    return target_.create_link(target, link, directory);
  }
  Result<void> set_read_only(const WinPath& path, bool read_only) override {
    return target_.set_read_only(path, read_only);
  }
  Result<void> sync_directory(const WinPath& path) override { return target_.sync_directory(path); }
  Result<std::unique_ptr<File>> try_lock_file(const WinPath& path) override {
    return target_.try_lock_file(path);
  }
  Result<bool> is_file_locked(const WinPath& path) override { return target_.is_file_locked(path); }

 private:
  FileSystem& target_;
};

// An open File that passes every call to the file it owns; a subclass overrides what it changes.
class FileWrapper : public File {
 public:
  // Every method dereferences target_ without a check, so the wrapper must be given a non-null
  // file.
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}

  Result<std::size_t> read(std::span<std::byte> buffer) override { return target_->read(buffer); }
  Result<std::uint64_t> size() override { return target_->size(); }
  Result<std::uint64_t> seek(std::uint64_t offset) override { return target_->seek(offset); }
  Result<void> write_all(std::string_view bytes) override { return target_->write_all(bytes); }
  Result<void> truncate(std::uint64_t size) override { return target_->truncate(size); }
  Result<void> sync() override { return target_->sync(); }
  // start_flush and bypass_cache are forwarded too, so these hints reach the wrapped file instead
  // of stopping at File's empty defaults.
  void start_flush() override { target_->start_flush(); }
  void bypass_cache() override { target_->bypass_cache(); }
  // close is passed to the wrapped file; destroying the wrapper also destroys that file through
  // the unique_ptr.
  Result<void> close() override { return target_->close(); }

 private:
  std::unique_ptr<File> target_;
};

}  // namespace rovendal::platform
