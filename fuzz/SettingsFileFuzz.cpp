// A settings section file of any content: loading it never fails (a damaged
// file is reported by its path and skipped), and a file that was not loaded
// is left byte for byte as it was after the settings are saved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <PluginBase/Misc/PersistentJsonData.h>

#include "FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path SettingsFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "nq-fuzz-settings-XXXXXX").string();
        NQ_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        return nq::GetPersistentDataFolder("AE");
    }();
    return folder;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = SettingsFolder();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "fuzz.json";
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(path, std::ios::binary);
        file.write(input.data(), static_cast<std::streamsize>(input.size()));
    }

    bool loaded = false;
    std::vector<nq::PersistentJsonData::UnreadableFile> unreadable;
    try {
        nq::PersistentJsonData settings([](const std::string&) {});
        loaded = settings.HasSection("fuzz");
        unreadable = settings.GetUnreadableFiles();
    } catch (const std::exception& e) {
        NQ_FUZZ_CHECK(false, "loading a settings file failed: %s", e.what());
    }
    NQ_FUZZ_CHECK(loaded != !unreadable.empty(), "the file is neither loaded nor reported");
    if (!loaded) {
        NQ_FUZZ_CHECK(unreadable.front().mPath == path, "the report names another file");
        NQ_FUZZ_CHECK(ReadAll(path) == input, "an unreadable settings file was written over");
    }
    return 0;
}
