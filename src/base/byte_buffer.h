#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace rovendal {

// Frees a ByteBuffer's room the way it was made: page-aligned or not.
struct ByteBufferRelease {
  bool page_aligned = false;
  void operator()(char* bytes) const;
};

// A growable run of bytes whose room is never zero-filled: reads land straight in it and a
// batch is handed on without a copy. A room of a page or more starts at a page boundary, so whole
// pages of it can be read and written bypassing the file cache. Move-only.
class ByteBuffer {
 public:
  // Where a room of this size or more starts: at a multiple of it.
  static constexpr std::size_t kPage = 4096;

  ByteBuffer() = default;
  // An empty buffer with room for `capacity` bytes.
  explicit ByteBuffer(std::size_t capacity) { reserve(capacity); }
  ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    swap(other);
    other.clear();
    return *this;
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::string_view view() const { return {bytes_.get(), size_}; }
  // The whole room, to read into; set_size() then says how much of it holds bytes.
  std::span<std::byte> room() { return {reinterpret_cast<std::byte*>(bytes_.get()), capacity_}; }

  void clear() { size_ = 0; }
  // Makes room for at least `capacity` bytes, keeping the bytes held.
  void reserve(std::size_t capacity);
  // Says that the first `size` bytes of the room hold bytes (at most capacity()).
  void set_size(std::size_t size) { size_ = size < capacity_ ? size : capacity_; }
  // Adds `bytes` at the end, making more room when needed.
  void append(std::string_view bytes);

  void swap(ByteBuffer& other) noexcept {
    bytes_.swap(other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  std::unique_ptr<char[], ByteBufferRelease> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace rovendal
