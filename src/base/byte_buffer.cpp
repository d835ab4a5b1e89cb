/*
 * Manages ByteBuffer's room: reserve moves the held bytes into a larger fresh allocation, append
 * grows the room by at least doubling it, and the deleter frees each allocation in the form that
 * made it.
 */
#include "base/byte_buffer.h"

#include <algorithm>
#include <new>

namespace rovendal {

void ByteBufferRelease::operator()(char* bytes) const {
  if (page_aligned)
    operator delete[](bytes, std::align_val_t(ByteBuffer::kPage));
  else
    delete[] bytes;
}

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_)
    return;
  const bool page_aligned = capacity >= kPage;
  std::unique_ptr<char[], ByteBufferRelease> bigger(
      page_aligned ? new (std::align_val_t(kPage)) char[capacity] : new char[capacity],
      ByteBufferRelease{page_aligned});
  std::copy_n(bytes_.get(), size_, bigger.get());
  bytes_ = std::move(bigger);
  capacity_ = capacity;
}

void ByteBuffer::append(std::string_view bytes) {
  // Doubling keeps repeated appends at amortised linear copying. With no room yet, capacity_ * 2
  // is 0, so the needed size wins.
  if (bytes.size() > capacity_ - size_)
    reserve(std::max(size_ + bytes.size(), capacity_ * 2));
  std::copy_n(bytes.data(), bytes.size(), bytes_.get() + size_);
  size_ += bytes.size();
}

}  // namespace rovendal
