#pragma once

// Per-user settings that outlive one run of the host: named sections, each a
// JSON value, stored as one file "<section>.json" per section in the
// plug-in's settings folder (see GetPersistentDataFolder).
//
// The constructor reads every section file of the folder; the destructor
// writes every section back. Between the two the sections live only in
// memory. A section file that cannot be read as one JSON value (no regular
// file, unreadable, larger than 16 MiB, malformed or truncated JSON, invalid
// UTF-8, a number beyond the library's range) is not loaded and is never
// written over, so the user keeps what was in it; its path and the reason
// are kept for the owner to report (GetUnreadableFiles). Only a settings
// folder that cannot be made or walked fails the load.
//
// Loading and saving hold the object's mutex for their whole run. Each
// section has a mutex of its own, taken by WithSection around the caller's
// work on that section.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace nq {

// The settings folder for a host suffix ("AE"): the user's configuration
// folder, then quorvane/Plugins, then the plug-in's name followed by the
// suffix. Throws when the user's configuration folder cannot be found.
std::filesystem::path GetPersistentDataFolder(std::string_view suffix);

class PersistentJsonData {
public:
    // Receives the text of a failure that cannot leave the object (a save
    // failure in the destructor).
    using ErrorReporter = std::function<void(const std::string&)>;

    struct UnreadableFile {
        std::filesystem::path mPath;
        std::string mError;
    };

    // Loads every section; a failure to make or walk the folder leaves the
    // constructor.
    explicit PersistentJsonData(ErrorReporter reportError = {});

    // Saves every section; a failure goes to the error reporter.
    ~PersistentJsonData();

    PersistentJsonData(const PersistentJsonData&) = delete;
    PersistentJsonData& operator=(const PersistentJsonData&) = delete;

    // Replaces all sections by the section files of the settings folder,
    // creating the folder when it is missing.
    void LoadSections();

    // Writes every section to its file, creating the folder when it is
    // missing; files of no section and files that were unreadable at load
    // are left alone. A failure ends the save at that section.
    void SaveSections();

    // Runs `work` with the value of the named section (made as an empty
    // object when missing) under the section's own mutex, and returns what
    // it returns. A name that cannot be a file name in the settings folder
    // (empty, ".", "..", or holding '/', '\' or NUL) throws.
    template <class Work>
    decltype(auto) WithSection(std::string_view name, Work&& work) {
        Section& section = FindOrMakeSection(name);
        std::lock_guard lock(section.mMutex);
        return std::forward<Work>(work)(section.mValue);
    }

    bool HasSection(std::string_view name) const;
    std::vector<std::string> GetSectionNames() const;
    std::vector<UnreadableFile> GetUnreadableFiles() const;

private:
    struct Section {
        nlohmann::json mValue = nlohmann::json::object();
        std::mutex mMutex;
    };

    Section& FindOrMakeSection(std::string_view name);

    mutable std::mutex mMutex;
    std::unordered_map<std::string, std::unique_ptr<Section>> mSections;
    // Section names whose files were unreadable at load: never saved.
    std::unordered_set<std::string> mProtectedNames;
    std::vector<UnreadableFile> mUnreadableFiles;
    ErrorReporter mReportError;
};

}  // namespace nq
