// ByteCursor: bounded little-endian reading of a file held in memory.
//
// The model readers read a file once into memory and walk it with one
// cursor. Every read is checked against the bytes that are left: a read that
// wants more answers 0 (or what there was, zero-padded), moves the cursor to
// the end and sets a sticky short-read flag, so a reader can go on to the
// end of a record and then ask once whether the record was all there. Peeks
// look ahead without moving. Counts read from a file are checked with Fits
// (in 64 bits) before any loop or allocation they drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/file.h"

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const unsigned char* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  explicit ByteCursor(const std::vector<unsigned char>& bytes)
      : ByteCursor(bytes.data(), bytes.size()) {}

  std::size_t Size() const { return size_; }
  // The bytes from the cursor on (Left() of them).
  const unsigned char* Here() const { return data_ + pos_; }
  std::size_t Pos() const { return pos_; }
  std::size_t Left() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  // Sticky: some read or skip wanted more bytes than were left.
  bool Short() const { return short_; }

  // Whether `count` records of `record_size` bytes each are left. Negative
  // counts or sizes never fit; the product is formed in 64 bits.
  bool Fits(std::int64_t count, std::int64_t record_size) const {
    if (count < 0 || record_size < 0) return false;
    if (count == 0 || record_size == 0) return true;
    const std::uint64_t left = Left();
    return static_cast<std::uint64_t>(count) <= left / static_cast<std::uint64_t>(record_size);
  }

  // Copies n bytes out; false (out zero-filled past what was left, cursor
  // at the end, Short set) when fewer are left.
  bool Bytes(void* out, std::size_t n) {
    unsigned char* o = static_cast<unsigned char*>(out);
    if (n <= Left()) {
      if (n != 0) std::memcpy(o, data_ + pos_, n);
      pos_ += n;
      return true;
    }
    const std::size_t have = Left();
    if (have != 0) std::memcpy(o, data_ + pos_, have);
    std::memset(o + have, 0, n - have);
    pos_ = size_;
    short_ = true;
    return false;
  }

  // Moves n bytes on; past the end it stops there and sets Short.
  bool Skip(std::size_t n) {
    if (n <= Left()) {
      pos_ += n;
      return true;
    }
    pos_ = size_;
    short_ = true;
    return false;
  }

  // Moves to an offset from the start; past the end it stops there and sets
  // Short.
  bool Seek(std::size_t pos) {
    if (pos <= size_) {
      pos_ = pos;
      return true;
    }
    pos_ = size_;
    short_ = true;
    return false;
  }

  std::uint8_t U8() {
    unsigned char b[1];
    Bytes(b, 1);
    return b[0];
  }
  std::uint16_t U16() {
    unsigned char b[2];
    Bytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    if (Left() >= 4) {
      const std::uint32_t v = Le32(data_ + pos_);
      pos_ += 4;
      return v;
    }
    return ShortU32();
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // The bytes up to the next 0 byte (the 0 is consumed, not kept), or up to
  // the end when there is none; an unterminated text does not set Short.
  std::string CString() {
    const unsigned char* start = data_ + pos_;
    const void* zero = Left() != 0 ? std::memchr(start, 0, Left()) : nullptr;
    if (zero == nullptr) {
      std::string text(reinterpret_cast<const char*>(start), Left());
      pos_ = size_;
      return text;
    }
    const std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - start);
    std::string text(reinterpret_cast<const char*>(start), n);
    pos_ += n + 1;
    return text;
  }

  // Looks at n bytes from `offset` past the cursor without moving; false
  // when they are not all there.
  bool Peek(void* out, std::size_t n, std::size_t offset = 0) const {
    if (offset > Left() || n > Left() - offset) return false;
    if (n != 0) std::memcpy(out, data_ + pos_ + offset, n);
    return true;
  }
  // The next four bytes as a little-endian number, when there are four.
  bool PeekU32(std::uint32_t& out, std::size_t offset = 0) const {
    unsigned char b[4];
    if (!Peek(b, 4, offset)) return false;
    out = Le32(b);
    return true;
  }
  // Whether the next bytes spell `text`.
  bool PeekIs(std::string_view text) const {
    return text.size() <= Left() && std::memcmp(data_ + pos_, text.data(), text.size()) == 0;
  }

  static std::uint32_t Le32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }

 private:
  // The end of the file: what is left, zero-padded; sets Short.
  [[gnu::noinline]] std::uint32_t ShortU32() {
    unsigned char b[4];
    Bytes(b, 4);
    return Le32(b);
  }

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool short_ = false;
};

// The bytes of a file, read once (the rest of it from where it stands).
struct FileBytes {
  std::unique_ptr<unsigned char[]> data;
  std::size_t size = 0;

  // False when the stream fails; a file that turns out shorter than its
  // size said gives the bytes there were.
  bool Read(File& file) {
    const long pos = file.FilePos();
    const long end = file.FileSize();
    size = 0;
    data.reset();
    if (pos < 0 || end < pos) return false;
    const std::size_t want = static_cast<std::size_t>(end - pos);
    // Not zero-filled: every byte is read over.
    data = std::make_unique_for_overwrite<unsigned char[]>(want == 0 ? 1 : want);
    size = std::fread(data.get(), 1, want, file.stream);
    return std::ferror(file.stream) == 0;
  }
  ByteCursor Cursor() const { return ByteCursor(data.get(), size); }
};
