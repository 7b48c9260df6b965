// File-path helpers. Both "/" and "\" count as separators where a path is
// split, so names written on other systems still split sensibly.
#pragma once
#include <string>

namespace toolkit {

// The extension after the last "." of the last path element, without the dot
// ("" when there is none): "a/b.tar.gz" -> "gz", "a.b/c" -> "".
std::string ExtractExt(const std::string& path);
// The url cut before its last "/" or "\" ("" when it has none).
std::string ExtractDir(const std::string& url);
// The bare name: everything after the last "/" or "\".
std::string StripDir(const std::string& path);

// The process's working directory ("" when it cannot be read).
std::string CurrentDir();
// Changes the working directory; false when it cannot.
bool ChangeDir(const std::string& path);

// The absolute form of a path: relative paths are taken from the working
// directory, and ".", ".." and repeated separators are resolved by text
// (the path need not exist; "\" is read as "/").
std::string RealPath(const std::string& path);

}  // namespace toolkit
