#include "../ShellOpenSystem.h"

#include <string>

#include <windows.h>
#include <shellapi.h>

#include <PluginBase/Exception.h>

namespace nq::detail {

// The shell's "open" verb on the target as UTF-16: the default handler of
// the document or address, started by the shell itself (no thread of ours
// waits for it). Its result is not checked.
void OpenWithSystem(const std::string& target) {
    std::wstring wide;
    if (!target.empty()) {
        const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, target.data(),
                                             static_cast<int>(target.size()), nullptr, 0);
        if (size <= 0) {
            NQ_THROW("Failed to open \"{}\" with the system: it is not UTF-8 text.", target);
        }
        wide.resize(static_cast<size_t>(size));
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, target.data(), static_cast<int>(target.size()),
                            wide.data(), size);
    }
    ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

}  // namespace nq::detail
