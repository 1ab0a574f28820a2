#include <PluginBase/Misc/PersistentJsonData.h>

#include <string>

#include <windows.h>
#include <shlobj.h>

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

// Supplied by the effect: its name, the last folder of the settings path.
const char* GetPluginName();

namespace nq {

std::filesystem::path GetPersistentDataFolder(std::string_view suffix) {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        NQ_THROW("Failed to get CSIDL_APPDATA directory.");
    }
    // The product name is UTF-8 text; a narrow path would read it in the
    // system's code page.
    const std::string name = std::string(GetPluginName()) + std::string(suffix);
    return std::filesystem::path(folder) / L"quorvane\\Plugins" / PathFromUtf8(name);
}

}  // namespace nq
