// Byte ring buffer of fixed capacity. The goods and dump transfers of the GUI
// program hand their blocks through two of these between threads.
#include <cstring>
#include <new>

#include "qz_no_throw.h"
#include "qzutils.h"

namespace {

class Buffer {
 public:
  uint8_t* data = nullptr;
  uint32_t size = 0;
  BufferMode mode = Bounded;
  uint32_t head = 0;  // oldest stored byte
  uint32_t tail = 0;  // newest stored byte, inclusive
  uint8_t nonEmpty = 0;

  ~Buffer() { delete[] data; }

  uint32_t used() const {
    if (!nonEmpty) return 0;
    return tail >= head ? tail - head + 1 : size - head + tail + 1;
  }
  uint32_t freeBytes() const { return size - used(); }

  uint32_t advance(uint32_t index, uint32_t n) const {
    // (index + n) mod size without overflowing 32 bits.
    n %= size;
    return index >= size - n ? index - (size - n) : index + n;
  }

  void makeEmpty() {
    head = tail = 0;
    nonEmpty = 0;
  }

  // Copies n stored bytes (n <= used), oldest first: at most two copies.
  void copyOut(uint8_t* dst, uint32_t n) const {
    const uint32_t first = n < size - head ? n : size - head;
    std::memcpy(dst, data + head, first);
    if (n > first) std::memcpy(dst + first, data, n - first);
  }

  // Copies n bytes (n <= size) into the storage from index s, wrapping once.
  void copyIn(uint32_t s, const uint8_t* src, uint32_t n) {
    const uint32_t first = n < size - s ? n : size - s;
    std::memcpy(data + s, src, first);
    if (n > first) std::memcpy(data, src + first, n - first);
  }

  uint32_t discard(uint32_t n) {
    if (n == 0) return 0;
    const uint32_t u = used();
    if (n >= u) {
      makeEmpty();
      return u;
    }
    head = advance(head, n);
    return n;
  }
};

Buffer* cast(BufferHandle h) { return static_cast<Buffer*>(h); }

}  // namespace

QZ_EXTERN_C_BEGIN

QZ_EXPORT BufferHandle qz_buf_open(BufferMode mode, uint32_t size) try {
  if (size == 0 || (mode != Bounded && mode != Overwrite)) return nullptr;
  // Out of memory is reported as a refusal, like every other failure here.
  Buffer* b = new (std::nothrow) Buffer;
  if (!b) return nullptr;
  b->data = new (std::nothrow) uint8_t[size]();
  if (!b->data) {
    delete b;
    return nullptr;
  }
  b->size = size;
  b->mode = mode;
  return b;
}
QZ_NO_THROW(nullptr)

QZ_EXPORT void qz_buf_close(BufferHandle handle) { delete cast(handle); }

QZ_EXPORT uint32_t qz_buf_setsize(BufferHandle handle, uint32_t n) try {
  Buffer* b = cast(handle);
  if (!b || n == 0) return 0;
  uint8_t* storage = new (std::nothrow) uint8_t[n]();
  if (!storage) return 0;
  const uint32_t u = b->used();
  const uint32_t k = u < n ? u : n;
  if (k) b->copyOut(storage, k);
  delete[] b->data;
  b->data = storage;
  b->size = n;
  b->head = 0;
  b->tail = k ? k - 1 : 0;
  b->nonEmpty = k > 0 ? 1 : 0;
  return n;
}
QZ_NO_THROW(0)

QZ_EXPORT uint32_t qz_buf_getused(BufferHandle handle) try {
  const Buffer* b = cast(handle);
  return b ? b->used() : 0;
}
QZ_NO_THROW(0)

QZ_EXPORT uint32_t qz_buf_getfree(BufferHandle handle) try {
  const Buffer* b = cast(handle);
  return b ? b->freeBytes() : 0;
}
QZ_NO_THROW(0)

QZ_EXPORT uint32_t qz_buf_get(BufferHandle handle, uint8_t* dst, uint32_t n, uint8_t remove) try {
  Buffer* b = cast(handle);
  if (!b || !dst || n == 0) return 0;
  const uint32_t u = b->used();
  if (n > u) n = u;
  if (n == 0) return 0;
  b->copyOut(dst, n);
  if (remove) b->discard(n);
  return n;
}
QZ_NO_THROW(0)

QZ_EXPORT uint32_t qz_buf_discard(BufferHandle handle, uint32_t n) try {
  Buffer* b = cast(handle);
  return b ? b->discard(n) : 0;
}
QZ_NO_THROW(0)

QZ_EXPORT uint32_t qz_buf_add(BufferHandle handle, const uint8_t* src, uint32_t len) try {
  Buffer* b = cast(handle);
  if (!b || !src || len == 0) return 0;
  const uint32_t s = b->nonEmpty ? b->advance(b->tail, 1) : 0;
  const uint32_t f = b->freeBytes();

  if (b->mode == Bounded) {
    const uint32_t c = len < f ? len : f;
    if (c == 0) return 0;
    b->copyIn(s, src, c);
    b->tail = b->advance(s, c - 1);
    b->nonEmpty = 1;
    return c;
  }

  if (len < b->size) {
    b->copyIn(s, src, len);
    if (len > f) b->head = b->advance(b->head, len - f);
    b->tail = b->advance(s, len - 1);
    b->nonEmpty = 1;
    return len;
  }

  // A block as large as the whole buffer replaces the content with its first
  // size bytes.
  std::memcpy(b->data, src, b->size);
  b->head = 0;
  b->tail = b->size - 1;
  b->nonEmpty = 1;
  return len;
}
QZ_NO_THROW(0)

QZ_EXTERN_C_END
