// Started by the shell in the shell-open test: writes "<own path>.opened"
// holding the command line it was started with, so the test sees that the
// shell found it under its UTF-16 name.

#include <windows.h>

#include <fstream>
#include <string>

int main() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path)) {
        return 1;
    }
    const std::wstring marker = std::wstring(path, length) + L".opened";
    const std::wstring partial = marker + L".partial";
    {
        std::ofstream file(partial.c_str(), std::ios::binary);
        file << "ran";
    }
    // Appears whole or not at all.
    return MoveFileW(partial.c_str(), marker.c_str()) ? 0 : 1;
}
