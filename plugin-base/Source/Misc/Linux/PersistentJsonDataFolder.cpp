#include <PluginBase/Misc/PersistentJsonData.h>

#include <cstdlib>
#include <string>

#include <PluginBase/Exception.h>

// Supplied by the effect: its name, the last folder of the settings path.
const char* GetPluginName();

namespace nq {

namespace {

// The user's configuration folder as the XDG base-directory rules give it:
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path GetUserConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        std::filesystem::path folder(xdg);
        if (folder.is_absolute()) {
            return folder;
        }
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".config";
    }
    NQ_THROW("Failed to get the user's configuration directory: neither XDG_CONFIG_HOME nor HOME is set.");
}

}  // namespace

std::filesystem::path GetPersistentDataFolder(std::string_view suffix) {
    return GetUserConfigFolder() / "quorvane" / "Plugins" / (std::string(GetPluginName()) + std::string(suffix));
}

}  // namespace nq
