#include <PluginBase/Misc/PersistentJsonData.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>
#include <PluginBase/UtfText.h>

namespace nq {

namespace {

constexpr std::string_view kHostSuffix = "AE";

bool IsValidSectionName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Larger settings files are refused unread: a section is a handful of user
// choices, and a file of gigabytes would only be held in memory.
constexpr std::uintmax_t kMaxSectionFileBytes = 16u << 20;

// One JSON value read from a section file, or nothing with the reason in
// `error` (the caller names the file). Text after the first value is ignored.
std::optional<nlohmann::json> ReadSectionFile(const std::filesystem::directory_entry& entry, std::string& error) {
    const std::filesystem::path& path = entry.path();
    std::error_code code;
    // Anything but a regular file (a folder, a pipe that would block the
    // read, a dangling link) is no section file.
    if (!entry.is_regular_file(code)) {
        error = code ? fmt::format("it cannot be examined: {}", code.message()) : "it is not a regular file";
        return std::nullopt;
    }
    const std::uintmax_t size = entry.file_size(code);
    if (code) {
        error = fmt::format("its size cannot be read: {}", code.message());
        return std::nullopt;
    }
    if (size > kMaxSectionFileBytes) {
        error = fmt::format("it holds {} bytes, more than the {} bytes a settings file may hold", size,
                            kMaxSectionFileBytes);
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        error = fmt::format("it cannot be opened for reading: {}",
                            std::error_code(errno, std::generic_category()).message());
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        error = fmt::format("it cannot be read: {}", std::error_code(errno, std::generic_category()).message());
        return std::nullopt;
    }
    try {
        return ParseJson(text, JsonTrailingText::Ignored);
    } catch (const nlohmann::json::exception& e) {
        // Parse errors, numbers the library cannot hold (out_of_range) and
        // nesting too deep to keep alike.
        error = e.what();
        return std::nullopt;
    }
}

void ReportToStandardError(const std::string& text) {
    std::cerr << text << '\n';
}

}  // namespace

PersistentJsonData::PersistentJsonData(ErrorReporter reportError)
    : mReportError(reportError ? std::move(reportError) : ErrorReporter(ReportToStandardError)) {
    LoadSections();
}

PersistentJsonData::~PersistentJsonData() {
    try {
        SaveSections();
    } catch (const std::exception& e) {
        try {
            mReportError(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            mReportError("Unexpected exception while saving the persistent settings");
        } catch (...) {
        }
    }
}

void PersistentJsonData::LoadSections() {
    const std::filesystem::path folder = GetPersistentDataFolder(kHostSuffix);
    std::filesystem::create_directories(folder);

    std::lock_guard lock(mMutex);
    mSections.clear();
    mProtectedNames.clear();
    mUnreadableFiles.clear();
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".json") {
            continue;
        }
        const std::string name = PathToUtf8(path.stem());
        // Whatever is wrong with one section file (not a regular file, not
        // readable, too large, not one valid JSON value, a number beyond the
        // library's range, bytes that are no UTF-8, arrays and objects nested
        // deeper than a document may be) keeps that file out of
        // the sections and protects it from saving: a damaged file neither
        // stops the plug-in nor loses its contents.
        std::string error;
        std::optional<nlohmann::json> value = ReadSectionFile(entry, error);
        if (!value) {
            mProtectedNames.insert(name);
            mUnreadableFiles.push_back({path, std::move(error)});
            continue;
        }
        auto& section = mSections[name];
        if (!section) {
            section = std::make_unique<Section>();
        }
        section->mValue = std::move(*value);
    }
}

void PersistentJsonData::SaveSections() {
    const std::filesystem::path folder = GetPersistentDataFolder(kHostSuffix);
    std::filesystem::create_directories(folder);

    std::lock_guard lock(mMutex);
    for (const auto& [name, section] : mSections) {
        const std::filesystem::path path = folder / PathFromUtf8(name + ".json");
        if (mProtectedNames.contains(name)) {
            mReportError(fmt::format("Section \"{}\" was not saved: its file {} could not be read at start-up and is "
                                     "kept as it was.",
                                     name, path.string()));
            continue;
        }
        // Serialised before the file is opened, so a value that cannot be
        // written leaves the previous file intact.
        const std::string text = section->mValue.dump(4, ' ', false, nlohmann::json::error_handler_t::strict);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file.is_open()) {
            NQ_THROW("Failed to open file for writing: {}", path.string());
        }
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (file.fail()) {
            NQ_THROW("Failed to write file: {}", path.string());
        }
    }
}

PersistentJsonData::Section& PersistentJsonData::FindOrMakeSection(std::string_view name) {
    if (!IsValidSectionName(name)) {
        NQ_THROW("Invalid settings section name \"{}\"", name);
    }
    std::lock_guard lock(mMutex);
    auto& section = mSections[std::string(name)];
    if (!section) {
        section = std::make_unique<Section>();
    }
    return *section;
}

bool PersistentJsonData::HasSection(std::string_view name) const {
    std::lock_guard lock(mMutex);
    return mSections.contains(std::string(name));
}

std::vector<std::string> PersistentJsonData::GetSectionNames() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> names;
    names.reserve(mSections.size());
    for (const auto& entry : mSections) {
        names.push_back(entry.first);
    }
    return names;
}

std::vector<PersistentJsonData::UnreadableFile> PersistentJsonData::GetUnreadableFiles() const {
    std::lock_guard lock(mMutex);
    return mUnreadableFiles;
}

}  // namespace nq
