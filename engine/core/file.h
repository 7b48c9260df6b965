// File: the engine's file handle over one open C stream, with little-endian
// binary reads and writes, text lines, and a remembered resource directory.
//
// A File exists only while its stream is open: the static openers create it
// and CloseFile closes the stream and destroys the handle. The handle belongs
// to whoever opened it. Failures are reported as one "Error: " line on
// standard output; nothing here stops the program.
//
// Reads that find fewer bytes left than they need answer 0 (numbers) or the
// empty string (text) and never uninitialised memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class File {
 public:
  std::FILE* stream;  // the open stream

  // The folder of the last model opened by ReadResourceFile with a path,
  // without a trailing "/"; empty at start-up, never cleared.
  static std::string resource_dir;

  // The name under which the file opens ("\" turned into "/"), else the
  // name's last component inside resource_dir, else "" after an error line.
  static std::string ResourceFilePath(const std::string& name);
  // Opens for binary reading and remembers the name's folder; null after an
  // error line when the file does not open.
  static File* ReadResourceFile(const std::string& name);
  // Opens for binary reading; null without a message.
  static File* ReadFile(const std::string& name);
  // Creates or truncates for binary writing; null after an error line.
  static File* WriteFile(const std::string& name);

  // Closes the stream and destroys this handle.
  void CloseFile();

  int8_t ReadByte();
  int16_t ReadShort();
  int32_t ReadInt();
  float ReadFloat();
  // Reads 8 bytes and answers the int held in the first 4.
  int32_t ReadLong();
  // A 4-byte length n, then at most n characters, stopping after a line feed
  // (which is kept) or at the end of the file; the text ends at its first
  // zero byte. A length past the end of the file reads up to the end.
  std::string ReadString();
  // The next line, ended by CR, LF, CR LF, LF CR or two equal line ends;
  // zero bytes are dropped.
  std::string ReadLine();

  void WriteByte(int value);   // the low byte
  void WriteShort(int value);  // the low two bytes
  void WriteInt(int32_t value);
  void WriteFloat(float value);
  // 8 bytes: the value, then four zero bytes.
  void WriteLong(int32_t value);
  // The characters up to the first zero character; no length, no line end.
  void WriteString(const std::string& text);
  // Every character of the text, then CR and LF.
  void WriteLine(const std::string& text);

  // Moves to a byte offset from the start; 0 on success.
  int SeekFile(int position);
  int FilePos();
  // Non-zero when no byte is left to read; the position is unchanged.
  int Eof();
  // The size in bytes; the position is unchanged. -1 when the size is
  // unknown or more than an int can hold (2 GiB and up).
  int FileSize();
  // Reads count items of size bytes; answers the number of whole items read.
  int Read(void* buffer, int size, int count);

  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

 private:
  explicit File(std::FILE* f) : stream(f) {}
  // Reads exactly n bytes into out; false (out zeroed) when fewer are left.
  bool ReadBytes(unsigned char* out, int n);
  long BytesLeft();
};
