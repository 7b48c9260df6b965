/*
 * Implements the stream layer. Stream's exact-count and little-endian helpers sit on the virtual
 * Read and Write, so they work on every stream. FileStream reads through a 16 KiB buffer with
 * pread and writes with pwrite, each at its own pos_, so the descriptor's file offset is never
 * used. RamStream works over fixed memory that is either borrowed from the caller or owned as a
 * vector. The copy helpers and ReadRemaining go through the same virtual calls.
 */
#include "toolkit/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {

// ---- little-endian reads and writes ---------------------------------------

void Stream::ReadBytes(void* buffer, size_t count) {
  // A short read still throws after some bytes were taken, and the position has already moved past
  // them.
  if (Read(buffer, count) != count) throw StreamError("Failed to read all bytes");
}

void Stream::WriteBytes(const void* buffer, size_t count) {
  if (Write(buffer, count) != count) throw StreamError("Failed to write all bytes");
}

namespace {
// The bytes are folded from the last one to the first, so b[0] lands in the low byte: {0x34, 0x12}
// gives 0x1234.
template <int N>
uint64_t ReadLittle(Stream& s) {
  uint8_t b[N];
  s.ReadBytes(b, N);
  uint64_t v = 0;
  for (int i = N - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

template <int N>
void WriteLittle(Stream& s, uint64_t v) {
  uint8_t b[N];
  // The lowest byte is stored first: 0x1234 is written as 0x34, then 0x12.
  for (int i = 0; i < N; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  s.WriteBytes(b, N);
}
}  // namespace

uint8_t Stream::ReadByte() { return static_cast<uint8_t>(ReadLittle<1>(*this)); }
uint16_t Stream::ReadShort() { return static_cast<uint16_t>(ReadLittle<2>(*this)); }
// The value goes through uint32_t so the top bit becomes the sign: the bytes FF FF FF FF read as
// -1.
int32_t Stream::ReadInt() { return static_cast<int32_t>(static_cast<uint32_t>(ReadLittle<4>(*this))); }
int64_t Stream::ReadLong() { return static_cast<int64_t>(ReadLittle<8>(*this)); }

float Stream::ReadFloat() {
  const uint32_t bits = static_cast<uint32_t>(ReadLittle<4>(*this));
  float f;
  // memcpy reinterprets the four bytes as a float without breaking aliasing rules.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string Stream::ReadString(size_t count) {
  // This is checked first, so a huge count read from a damaged file throws instead of allocating.
  // The test left < 0 covers a position beyond the size.
  const long long left = Size() - Pos();
  if (left < 0 || static_cast<unsigned long long>(left) < count)
    throw StreamError("Failed to read all bytes");
  std::string text(count, '\0');
  ReadBytes(text.data(), count);
  return text;
}

void Stream::WriteByte(uint8_t value) { WriteLittle<1>(*this, value); }
void Stream::WriteShort(uint16_t value) { WriteLittle<2>(*this, value); }
void Stream::WriteInt(int32_t value) { WriteLittle<4>(*this, static_cast<uint32_t>(value)); }
void Stream::WriteLong(int64_t value) { WriteLittle<8>(*this, static_cast<uint64_t>(value)); }

void Stream::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteLittle<4>(*this, bits);
}

void Stream::WriteString(const std::string& text) { WriteBytes(text.data(), text.size()); }

void Stream::WriteLine(const std::string& text) {
  WriteString(text);
  WriteBytes("\r\n", 2);
}

// ---- files ----------------------------------------------------------------

namespace {

// A file read through a small buffer (model readers take a few bytes at a
// time) and written straight through.
class FileStream final : public Stream {
 public:
  // size is taken when the file is opened and grows only through this stream's own writes.
  FileStream(int fd, bool readable, bool writable, long long size)
      : fd_(fd), readable_(readable), writable_(writable), size_(size) {}
  // Close sets fd_ to -1, so a stream already closed by hand does not close the descriptor a
  // second time here.
  ~FileStream() override { Close(); }

  long long Pos() const override { return pos_; }
  long long Size() const override { return size_; }

  long long Seek(long long pos) override {
    // The position clamps to the current end, so writes can only extend the file from its end.
    pos_ = std::clamp<long long>(pos, 0, size_);
    return pos_;
  }

  size_t Read(void* buffer, size_t count) override {
    if (fd_ < 0 || !readable_) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
      // Copies from the buffer while pos_ lies inside the range it holds.
      if (pos_ >= buf_start_ && pos_ < buf_start_ + static_cast<long long>(buf_len_)) {
        const size_t off = static_cast<size_t>(pos_ - buf_start_);
        const size_t n = std::min(count - done, buf_len_ - off);
        std::memcpy(out + done, buf_ + off, n);
        done += n;
        pos_ += static_cast<long long>(n);
        continue;
      }
      // A remaining request of 16 KiB or more that the buffer does not hold goes straight into the
      // caller's memory with pread.
      if (count - done >= sizeof buf_) {  // large reads bypass the buffer
        const ssize_t n = pread(fd_, out + done, count - done, pos_);
        // A result of 0 (end of file) or below 0 (error) ends the loop, and the shorter count is
        // returned.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
        pos_ += n;
        continue;
      }
      // Otherwise the buffer is refilled starting at pos_, and the next loop pass copies from it.
      const ssize_t n = pread(fd_, buf_, sizeof buf_, pos_);
      if (n <= 0) break;
      buf_start_ = pos_;
      buf_len_ = static_cast<size_t>(n);
    }
    return done;
  }

  size_t Write(const void* buffer, size_t count) override {
    if (fd_ < 0 || !writable_) return 0;
    // The buffer is dropped after any write, so a later read cannot return the bytes the write
    // replaced.
    buf_len_ = 0;  // the read buffer may now be stale
    const auto* in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = pwrite(fd_, in + done, count - done, pos_);
      // Only a write interrupted by a signal is retried; any other failure, or a zero-byte write,
      // stops with a short count.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
      pos_ += n;
    }
    // Writing past the old end grows the size that Seek and ReadString check against.
    size_ = std::max(size_, pos_);
    return done;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_len_ = 0;
  }

 private:
  int fd_;
  bool readable_, writable_;
  long long size_;
  long long pos_ = 0;
  uint8_t buf_[16384];
  long long buf_start_ = 0;
  size_t buf_len_ = 0;
};

StreamPtr OpenFd(const std::string& path, int flags) {
  // O_CLOEXEC keeps the descriptor out of child processes; mode 0644 applies only when O_CREAT
  // makes a new file.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  // Anything that is not a regular file, such as a folder or a device, is closed again and
  // refused.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const int mode = flags & O_ACCMODE;
  // A stream is readable unless opened write-only and writable unless opened read-only, so O_RDWR
  // gives both.
  return std::make_shared<FileStream>(fd, mode != O_WRONLY, mode != O_RDONLY,
                                      static_cast<long long>(st.st_size));
}

class RamStream final : public Stream {
 public:
  RamStream(uint8_t* data, size_t size, bool readable, bool writable)
      : data_(data), size_(size), readable_(readable), writable_(writable) {}
  // owned_ is declared before data_, so the vector is already moved in when data_ takes its
  // address.
  explicit RamStream(std::vector<uint8_t> bytes)
      : owned_(std::move(bytes)), data_(owned_.data()), size_(owned_.size()),
        readable_(true), writable_(false) {}

  long long Pos() const override { return static_cast<long long>(pos_); }
  long long Size() const override { return static_cast<long long>(size_); }
  long long Seek(long long pos) override {
    // pos_ always stays within 0 .. size_, so size_ - pos_ in Read and Write never wraps.
    pos_ = static_cast<size_t>(std::clamp<long long>(pos, 0, static_cast<long long>(size_)));
    return static_cast<long long>(pos_);
  }
  size_t Read(void* buffer, size_t count) override {
    if (!data_ || !readable_) return 0;
    const size_t n = std::min(count, size_ - pos_);
    if (n) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
  }
  size_t Write(const void* buffer, size_t count) override {
    if (!data_ || !writable_) return 0;
    // A write stops at the fixed end and returns a short count; the memory never grows.
    const size_t n = std::min(count, size_ - pos_);
    if (n) std::memcpy(data_ + pos_, buffer, n);
    pos_ += n;
    return n;
  }
  // Close also frees the owned copy. Later reads and writes give 0 because data_ is null.
  void Close() override {
    data_ = nullptr;
    size_ = 0;
    pos_ = 0;
    owned_.clear();
  }

 private:
  std::vector<uint8_t> owned_;
  uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool readable_, writable_;
};

}  // namespace

StreamPtr ReadFile(const std::string& path) { return OpenFd(path, O_RDONLY); }
StreamPtr WriteFile(const std::string& path) { return OpenFd(path, O_WRONLY | O_CREAT | O_TRUNC); }
StreamPtr OpenFile(const std::string& path) { return OpenFd(path, O_RDWR); }

StreamPtr CreateRamStream(void* data, size_t size, bool readable, bool writable) {
  // A null pointer gets size 0, so the stream is empty instead of spanning memory it does not
  // have.
  return std::make_shared<RamStream>(static_cast<uint8_t*>(data), data ? size : 0, readable,
                                     writable);
}

StreamPtr CreateRamStream(std::vector<uint8_t> bytes) {
  return std::make_shared<RamStream>(std::move(bytes));
}

long long CopyStream(Stream& from, Stream& to) {
  uint8_t buf[4096];
  long long total = 0;
  for (;;) {
    // A Read of 0 ends the copy; that happens at the end, or at once on a stream without read
    // access.
    const size_t n = from.Read(buf, sizeof buf);
    if (n == 0) break;
    to.WriteBytes(buf, n);
    total += static_cast<long long>(n);
  }
  return total;
}

void CopyBytes(Stream& from, Stream& to, long long count) {
  uint8_t buf[4096];
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<long long>(count, sizeof buf));
    // ReadBytes throws when from runs short, so a partial block is never written to `to`.
    from.ReadBytes(buf, want);
    to.WriteBytes(buf, want);
    count -= static_cast<long long>(want);
  }
}

// Collects until a Read gives 0. No limit is put on the total size.
std::vector<uint8_t> ReadRemaining(Stream& stream) {
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  for (;;) {
    const size_t n = stream.Read(buf, sizeof buf);
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  return bytes;
}

int FileType(const std::string& path) {
  struct stat st;
  // An empty path gives FILETYPE_NONE without a stat call. stat follows symbolic links, so a link
  // reports the type of its target.
  if (path.empty() || stat(path.c_str(), &st) != 0) return FILETYPE_NONE;
  if (S_ISDIR(st.st_mode)) return FILETYPE_DIR;
  if (S_ISREG(st.st_mode)) return FILETYPE_FILE;
  return FILETYPE_NONE;
}

}  // namespace toolkit
