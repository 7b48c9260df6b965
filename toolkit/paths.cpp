/*
 * Splits path strings by text at the last "/" or "\", and resolves paths against the working
 * directory read and changed through POSIX getcwd and chdir.
 */
#include "toolkit/paths.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace toolkit {

namespace {
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }
}  // namespace

std::string ExtractExt(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "";
  const size_t sep = LastSeparator(path);
  // A dot before the last separator belongs to a directory name: "a.b/c" gives "".
  if (sep != std::string::npos && sep > dot) return "";
  return path.substr(dot + 1);
}

std::string ExtractDir(const std::string& url) {
  const size_t sep = LastSeparator(url);
  return sep == std::string::npos ? std::string() : url.substr(0, sep);
}

std::string StripDir(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string CurrentDir() {
  // getcwd fails when the directory does not fit in PATH_MAX + 1 bytes, which gives "".
  std::vector<char> buf(PATH_MAX + 1);
  if (!getcwd(buf.data(), buf.size())) return "";
  return buf.data();
}

bool ChangeDir(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string RealPath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // An empty path becomes the working directory; if that cannot be read, the path is taken from
  // "/".
  if (p.empty() || p[0] != '/') p = CurrentDir() + "/" + p;
  std::vector<std::string> parts;
  size_t i = 0;
  // Going up to size() keeps the part after the last "/": "/a/./b/../c" leaves a and c. A ".." at
  // the root is dropped.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string part = p.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  // A path whose parts all cancel out resolves to "/".
  return out.empty() ? "/" : out;
}

}  // namespace toolkit
