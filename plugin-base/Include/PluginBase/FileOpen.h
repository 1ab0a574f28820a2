#pragma once

// C streams opened by path, for the C libraries that read or write through a
// FILE* (libpng and the like). On Windows the file is opened by its UTF-16
// name (_wfopen): fopen would read a narrow name in the ANSI code page, so a
// name outside it would not open. Elsewhere this is fopen.

#include <cstdio>
#include <filesystem>

namespace nq {

// The stream, owned by the caller (std::fclose), or null with errno saying
// why, as fopen does. The mode is fopen's ("rb", "wb", "a", ...).
std::FILE* OpenCFile(const std::filesystem::path& path, const char* mode);

}  // namespace nq
