#pragma once

// Registry of the text files stored inside the plug-in library (the
// parameter packing script). Names are UTF-8 and compared byte for byte;
// the texts lie in the library's read-only data and are never copied or
// owned. The registry is filled by its constructor through the effect's
// RegisterPluginEmbeddedTextFiles and only read afterwards, so any number
// of threads may open files at once without a lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nq {

// An opened text file. It refers only to the library's data, so it stays
// valid after the registry that opened it is gone.
class TextFileInfo {
public:
    virtual ~TextFileInfo() = default;
    virtual std::string_view GetText() const = 0;
};

using TextFileInfoPtr = std::unique_ptr<TextFileInfo, std::function<void(TextFileInfo*)>>;

class TextFileLoader {
public:
    // Calls RegisterPluginEmbeddedTextFiles with the new registry.
    TextFileLoader();

    TextFileLoader(const TextFileLoader&) = delete;
    TextFileLoader& operator=(const TextFileLoader&) = delete;

    // Enters a text of `length` bytes (without any terminator) under `name`;
    // a name registered again is replaced. The text must outlive every file
    // opened from it.
    void RegisterFile(std::string name, const char* text, uint64_t length);

    // Opens the file registered under the path's UTF-8 form, unchanged
    // (separators are not normalised). Throws "Failed to open text file" for
    // a name that is not registered.
    TextFileInfoPtr Load(const std::filesystem::path& path) const;

private:
    struct Entry {
        const char* mText = nullptr;
        uint64_t mLength = 0;
    };

    std::unordered_map<std::string, Entry> mFiles;
};

}  // namespace nq

// Supplied by the effect: enters its embedded text files into the registry
// under construction.
void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader);
