/*
 * Keeps two maps from file names to bytes embedded in the binary, one for plugin files and one for
 * framework files, and fills both at construction. Load finds a file by path in one map and
 * returns a view of its bytes. Names are stored as UTF-8 with backslashes turned into forward
 * slashes, so both separator forms of a path find the same entry.
 */
#include <PluginBase/Misc/BinFileLoader.h>

#include <algorithm>

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

namespace nq {

namespace {

// A non-owning view of registered bytes; it neither copies nor frees them.
class EmbeddedBinFileInfo final : public BinFileInfo {
public:
    EmbeddedBinFileInfo(const uint8_t* data, uint32_t size) : mData(data), mSize(size) {}

    const uint8_t* GetData() const override { return mData; }
    uint32_t GetSize() const override { return mSize; }

private:
    const uint8_t* mData;
    uint32_t mSize;
};

std::string ToFileName(const std::filesystem::path& path) {
    std::string name = PathToUtf8(path);
    // For example, "shaders\blur.bin" is stored and looked up as "shaders/blur.bin".
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

BinFileLoader::BinFileLoader() {
    RegisterPluginEmbeddedBinFiles(*this);
    RegisterFrameworkEmbeddedBinFiles(*this);
}

void BinFileLoader::Register(Map& map, const std::filesystem::path& path, const void* data, uint32_t size) {
    // A repeated name replaces the earlier entry. Only the pointer and size are kept, so the bytes
    // must stay valid for as long as the loader and its results are used.
    map[ToFileName(path)] = Entry{static_cast<const uint8_t*>(data), size};
}

void BinFileLoader::RegisterFrameworkFile(const std::filesystem::path& path, const void* data, uint32_t size) {
    Register(mFrameworkFiles, path, data, size);
}

void BinFileLoader::RegisterPluginFile(const std::filesystem::path& path, const void* data, uint32_t size) {
    Register(mPluginFiles, path, data, size);
}

BinFileInfoPtr BinFileLoader::Load(const std::filesystem::path& path, bool framework) const {
    const Map& map = framework ? mFrameworkFiles : mPluginFiles;
    const auto found = map.find(ToFileName(path));
    if (found == map.end()) {
        // A path missing from the chosen map throws rather than returning an empty file.
        NQ_THROW("Failed to open file \"{}\"", PathToUtf8(path));
    }
    // The returned info points straight at the registered bytes, and its deleter frees only the
    // view.
    return BinFileInfoPtr(new EmbeddedBinFileInfo(found->second.mData, found->second.mSize),
                          [](BinFileInfo* file) { delete file; });
}

}  // namespace nq
