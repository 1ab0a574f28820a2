/*
 * Opens a C stream for a filesystem path. On Windows it uses the wide-character call so that path
 * names beyond the narrow code page open.
 */
#include <PluginBase/FileOpen.h>

#include <cerrno>
#include <string>

namespace nq {

std::FILE* OpenCFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    // The mode is ASCII: widened character by character.
    std::wstring wideMode;
    for (const char* c = mode; *c != '\0'; ++c) {
        // A mode byte above ASCII cannot be widened one to one, so the call fails with EINVAL and
        // a null stream.
        if (static_cast<unsigned char>(*c) > 0x7F) {
            errno = EINVAL;
            return nullptr;
        }
        wideMode.push_back(static_cast<wchar_t>(*c));
    }
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace nq
