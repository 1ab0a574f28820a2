/*
 * Serves text files that were compiled into the program, keyed by their UTF-8 path text. The
 * constructor registers them through RegisterPluginEmbeddedTextFiles. Load looks the name up and
 * wraps the stored pointer and length in an EmbeddedTextFileInfo without copying the text.
 */
#include <PluginBase/Misc/TextFileLoader.h>

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

namespace nq {

namespace {

class EmbeddedTextFileInfo final : public TextFileInfo {
public:
    EmbeddedTextFileInfo(const char* text, uint64_t length) : mText(text), mLength(length) {}

    std::string_view GetText() const override { return {mText, static_cast<size_t>(mLength)}; }

private:
    const char* mText;
    uint64_t mLength;
};

}  // namespace

TextFileLoader::TextFileLoader() {
    RegisterPluginEmbeddedTextFiles(*this);
}

void TextFileLoader::RegisterFile(std::string name, const char* text, uint64_t length) {
    // Registering a name again replaces its earlier entry.
    mFiles[std::move(name)] = Entry{text, length};
}

TextFileInfoPtr TextFileLoader::Load(const std::filesystem::path& path) const {
    const std::string name = PathToUtf8(path);
    const auto found = mFiles.find(name);
    if (found == mFiles.end()) {
        NQ_THROW("Failed to open text file \"{}\"", name);
    }
    // The returned info points at the registered text, so that text must outlive it.
    return TextFileInfoPtr(new EmbeddedTextFileInfo(found->second.mText, found->second.mLength),
                           [](TextFileInfo* file) { delete file; });
}

}  // namespace nq
