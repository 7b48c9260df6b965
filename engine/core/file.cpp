// File: binary and text access to one C stream, and resource-file lookup.
#include "engine/core/file.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "engine/core/log.h"

// Set only by ReadResourceFile and read by ResourceFilePath as its fallback folder.
std::string File::resource_dir;

namespace {

// Opens name for binary reading; a directory does not count as a file.
std::FILE* OpenForReading(const std::string& name) {
  // fopen can succeed on a directory, so the opened stream's mode is checked as well; a failing
  // fstat also counts as no file, and the stream is closed before null is returned.
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// Tests by opening and closing again, so a file that exists but cannot be read counts as missing.
bool Opens(const std::string& name) {
  std::FILE* f = OpenForReading(name);
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Works on its own copy, e.g. "a\\b.x" becomes "a/b.x".
std::string Slashes(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

std::string File::ResourceFilePath(const std::string& name) {
  const std::string path = Slashes(name);
  if (Opens(path)) return path;

  // Only the last component is kept: with resource_dir "models", "old/dir/t.png" that does not
  // open is tried as "models/t.png"; with resource_dir empty it is tried as "t.png".
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string candidate = resource_dir.empty() ? base : resource_dir + "/" + base;
  if (Opens(candidate)) return candidate;

  // The line names the last candidate tried, not the name asked for.
  LogError("Error: Can't Find Resource File Path '" + candidate + "'");
  return "";
}

File* File::ReadResourceFile(const std::string& name) {
  const std::string path = Slashes(name);
  const size_t slash = path.rfind('/');
  // The folder is remembered before the open is tried, so it changes even when the open fails; a
  // name without "/" leaves it as it was, and "/x" makes it empty.
  if (slash != std::string::npos) resource_dir = path.substr(0, slash);

  // Only logs: the open below then fails and writes a second line.
  if (path.empty()) LogError("Error: No Filename: " + path);

  std::FILE* f = OpenForReading(path);
  if (f == nullptr) {
    LogError("Error: Can't Find Resource File: " + path);
    return nullptr;
  }
  return new File(f);
}

File* File::ReadFile(const std::string& name) {
  std::FILE* f = OpenForReading(name);
  return f == nullptr ? nullptr : new File(f);
}

File* File::WriteFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) {
    LogError("Error: Can't Write File '" + name + "'");
    return nullptr;
  }
  return new File(f);
}

File::~File() {
  if (stream != nullptr) std::fclose(stream);
}

// The constructor is private, so every handle comes from new in the openers above; the handle must
// not be used after this call.
void File::CloseFile() { delete this; }

bool File::ReadBytes(unsigned char* out, int n) {
  if (std::fread(out, 1, static_cast<size_t>(n), stream) == static_cast<size_t>(n)) return true;
  // A short read zeroes the whole buffer, so ReadInt with two bytes left answers 0 and not half a
  // number.
  std::memset(out, 0, static_cast<size_t>(n));
  return false;
}

// Measures by seeking to the end and back; 0 when the position is unknown or the seek fails.
long File::BytesLeft() {
  const long pos = std::ftell(stream);
  if (pos < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(stream);
  std::fseek(stream, pos, SEEK_SET);
  return end > pos ? end - pos : 0;
}

int8_t File::ReadByte() {
  unsigned char b[1];
  ReadBytes(b, 1);
  return static_cast<int8_t>(b[0]);
}

int16_t File::ReadShort() {
  unsigned char b[2];
  ReadBytes(b, 2);
  // Bytes 0x34 0x12 give 0x1234; 0xFF 0xFF give 65535, which becomes -1.
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

namespace {

// Little-endian whatever the host order; each byte is shifted as uint32_t, so a top byte of 0x80
// or more never reaches an int's sign bit.
uint32_t Le32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void PutLe32(unsigned char* b, uint32_t v) {
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
  b[2] = static_cast<unsigned char>(v >> 16);
  b[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

int32_t File::ReadInt() {
  unsigned char b[4];
  ReadBytes(b, 4);
  return static_cast<int32_t>(Le32(b));
}

float File::ReadFloat() {
  unsigned char b[4];
  ReadBytes(b, 4);
  const uint32_t bits = Le32(b);
  float v;
  // The bits are copied unchanged, so NaN and infinity come through as stored.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

int32_t File::ReadLong() {
  unsigned char b[8];
  ReadBytes(b, 8);
  // The upper four bytes are read and dropped.
  return static_cast<int32_t>(Le32(b));
}

std::string File::ReadString() {
  unsigned char lb[4];
  if (!ReadBytes(lb, 4)) return "";
  // Read as signed, so a stored 0xFFFFFFFF is -1 and gives "", after the four length bytes were
  // consumed.
  long n = static_cast<int32_t>(Le32(lb));
  if (n <= 0) return "";
  // A length beyond the end of the file reads up to the end.
  const long left = BytesLeft();
  if (n > left) n = left;

  std::string text;
  // The clamp above keeps a huge stored length from reserving that much memory.
  text.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    const int c = std::fgetc(stream);
    if (c == EOF) break;
    text.push_back(static_cast<char>(c));
    // Characters of the stated length after the line feed stay in the stream for the next read.
    if (c == '\n') break;
  }
  const size_t zero = text.find('\0');
  // Bytes after the zero were still consumed.
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::string File::ReadLine() {
  std::string line;
  for (;;) {
    const int c = std::fgetc(stream);
    // At the end the partial line is returned, so "" means an empty line or the end; Eof tells
    // them apart.
    if (c == EOF) return line;
    if (c == '\r' || c == '\n') break;
    if (c != 0) line.push_back(static_cast<char>(c));
  }
  // A second line-end byte belongs to the same line end.
  const int next = std::fgetc(stream);
  if (next != EOF && next != '\r' && next != '\n') std::ungetc(next, stream);
  return line;
}

void File::WriteByte(int value) {
  // Only the low byte is written: 300 writes 44.
  const unsigned char b = static_cast<unsigned char>(value);
  std::fwrite(&b, 1, 1, stream);
}

void File::WriteShort(int value) {
  const unsigned char b[2] = {static_cast<unsigned char>(value),
                              static_cast<unsigned char>(value >> 8)};
  // 0x1234 writes 0x34 then 0x12, which ReadShort reads back.
  std::fwrite(b, 1, 2, stream);
}

void File::WriteInt(int32_t value) {
  unsigned char b[4];
  PutLe32(b, static_cast<uint32_t>(value));
  std::fwrite(b, 1, 4, stream);
}

void File::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char b[4];
  PutLe32(b, bits);
  std::fwrite(b, 1, 4, stream);
}

void File::WriteLong(int32_t value) {
  unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  PutLe32(b, static_cast<uint32_t>(value));
  // The layout ReadLong expects.
  std::fwrite(b, 1, 8, stream);
}

void File::WriteString(const std::string& text) {
  const size_t zero = text.find('\0');
  const size_t n = zero == std::string::npos ? text.size() : zero;
  // No length is written, so ReadString cannot read this text back on its own.
  std::fwrite(text.data(), 1, n, stream);
}

void File::WriteLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fwrite("\r\n", 1, 2, stream);
}

// An int offset reaches only the first 2 GiB; fseek's result is passed on, non-zero on failure.
int File::SeekFile(int position) { return std::fseek(stream, position, SEEK_SET); }

int File::FilePos() { return static_cast<int>(std::ftell(stream)); }

// Peeks one byte; at the end clearerr drops the end-of-file flag so later reads and ftell carry on
// normally, otherwise the seek puts the byte back.
int File::Eof() {
  const long pos = std::ftell(stream);
  const int c = std::fgetc(stream);
  if (c == EOF) {
    std::clearerr(stream);
    return 1;
  }
  std::fseek(stream, pos, SEEK_SET);
  return 0;
}

int File::FileSize() {
  const long pos = std::ftell(stream);
  // Seek failures are not checked; a failing ftell gives -1, refused below.
  std::fseek(stream, 0, SEEK_END);
  const long size = std::ftell(stream);
  std::fseek(stream, pos, SEEK_SET);
  // A size an int cannot hold is not cut to its low bytes: the readers
  // refuse such a file.
  if (size < 0 || size > INT_MAX) return -1;
  return static_cast<int>(size);
}

int File::Read(void* buffer, int size, int count) {
  // Null or non-positive arguments read nothing; a partial item at the end is not counted, though
  // its bytes are consumed.
  if (buffer == nullptr || size <= 0 || count <= 0) return 0;
  return static_cast<int>(
      std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), stream));
}
