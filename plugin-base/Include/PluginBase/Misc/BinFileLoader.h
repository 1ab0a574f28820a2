#pragma once

// Registry of the binary files stored inside the plug-in library, in two
// maps: the effect's own files and the framework's assets (the logos).
// Names are UTF-8 with '/' as the only separator ('\' is turned into '/'
// when registering and opening) and are compared byte for byte, so case
// matters. The data lie in the library's read-only data and are never copied
// or owned. The maps are filled by the constructor and only read
// afterwards, so any number of threads may open files at once.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace nq {

// An opened binary file. It refers only to the library's data, so it stays
// valid after the registry that opened it is gone.
class BinFileInfo {
public:
    virtual ~BinFileInfo() = default;
    virtual const uint8_t* GetData() const = 0;
    virtual uint32_t GetSize() const = 0;
};

using BinFileInfoPtr = std::unique_ptr<BinFileInfo, std::function<void(BinFileInfo*)>>;

class BinFileLoader {
public:
    // Calls RegisterPluginEmbeddedBinFiles, then RegisterFrameworkEmbeddedBinFiles.
    BinFileLoader();

    BinFileLoader(const BinFileLoader&) = delete;
    BinFileLoader& operator=(const BinFileLoader&) = delete;

    // Enter `size` bytes at `data` into the framework or the plug-in map; a
    // name registered again is replaced. The data must outlive every file
    // opened from them.
    void RegisterFrameworkFile(const std::filesystem::path& path, const void* data, uint32_t size);
    void RegisterPluginFile(const std::filesystem::path& path, const void* data, uint32_t size);

    // Opens a file of the framework map (`framework` true) or of the plug-in
    // map. A name found only in the other map counts as missing and throws
    // "Failed to open file".
    BinFileInfoPtr Load(const std::filesystem::path& path, bool framework) const;

private:
    struct Entry {
        const uint8_t* mData = nullptr;
        uint32_t mSize = 0;
    };
    using Map = std::unordered_map<std::string, Entry>;

    static void Register(Map& map, const std::filesystem::path& path, const void* data, uint32_t size);

    Map mPluginFiles;
    Map mFrameworkFiles;
};

// The framework's assets: "Assets/LogoDark.png", then "Assets/LogoLight.png".
void RegisterFrameworkEmbeddedBinFiles(BinFileLoader& loader);

}  // namespace nq

// Supplied by the effect: enters its own binary files into the plug-in map
// of the registry under construction (through RegisterPluginFile).
void RegisterPluginEmbeddedBinFiles(nq::BinFileLoader& loader);
