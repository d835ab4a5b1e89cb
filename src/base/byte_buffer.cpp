#include "base/byte_buffer.h"

#include <algorithm>

namespace rovendal {

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_)
    return;
  std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(capacity);
  std::copy_n(bytes_.get(), size_, bigger.get());
  bytes_ = std::move(bigger);
  capacity_ = capacity;
}

void ByteBuffer::append(std::string_view bytes) {
  if (bytes.size() > capacity_ - size_)
    reserve(std::max(size_ + bytes.size(), capacity_ * 2));
  std::copy_n(bytes.data(), bytes.size(), bytes_.get() + size_);
  size_ += bytes.size();
}

}  // namespace rovendal
