// Streams: files, RAM streams, copying, file types, and a little-endian
// reader and writer that throw StreamError when bytes are missing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace toolkit {

// Raised when a stream cannot deliver or take the bytes asked for.
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Stream {
 public:
  virtual ~Stream() = default;
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  virtual long long Pos() const = 0;
  virtual long long Size() const = 0;
  // Moves to pos, clamped to 0 .. Size(); returns the new position.
  virtual long long Seek(long long pos) = 0;
  // Reads or writes up to count bytes at the position; returns how many moved
  // (fewer at the end, or 0 on a closed stream or one opened without that access).
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual void Flush() {}
  virtual void Close() = 0;

  bool Eof() const { return Pos() >= Size(); }

  // Exactly count bytes, or StreamError.
  void ReadBytes(void* buffer, size_t count);
  void WriteBytes(const void* buffer, size_t count);

  // Little-endian values. A read past the end throws StreamError.
  uint8_t ReadByte();
  uint16_t ReadShort();
  int32_t ReadInt();
  int64_t ReadLong();
  float ReadFloat();
  // count raw bytes as text (checked against the bytes left before allocating).
  std::string ReadString(size_t count);

  void WriteByte(uint8_t value);
  void WriteShort(uint16_t value);
  void WriteInt(int32_t value);
  void WriteLong(int64_t value);
  void WriteFloat(float value);
  void WriteString(const std::string& text);  // the bytes, no terminator
  void WriteLine(const std::string& text);    // the bytes, then CR LF
};

using StreamPtr = std::shared_ptr<Stream>;

// Files. ReadFile opens for reading, WriteFile creates or truncates for
// writing, OpenFile opens an existing file for reading and writing without
// creating or truncating it. Each gives null when the file cannot be opened
// as asked (folders included).
StreamPtr ReadFile(const std::string& path);
StreamPtr WriteFile(const std::string& path);
StreamPtr OpenFile(const std::string& path);

// A stream over memory of a fixed size: it neither grows nor frees the memory.
// The caller keeps the memory alive while the stream is used.
StreamPtr CreateRamStream(void* data, size_t size, bool readable, bool writable);
// A read-only stream that owns a copy of the bytes.
StreamPtr CreateRamStream(std::vector<uint8_t> bytes);

// Copies from the position of `from` to its end into `to`, 4 KiB at a time;
// returns the bytes copied. A short write throws StreamError.
long long CopyStream(Stream& from, Stream& to);
// Copies exactly count bytes (StreamError when either side falls short).
void CopyBytes(Stream& from, Stream& to, long long count);

// Reads everything from the position to the end, growing as bytes arrive.
std::vector<uint8_t> ReadRemaining(Stream& stream);

// 0 nothing there, 1 a file, 2 a folder.
constexpr int FILETYPE_NONE = 0;
constexpr int FILETYPE_FILE = 1;
constexpr int FILETYPE_DIR = 2;
int FileType(const std::string& path);

}  // namespace toolkit
