/*
 * Keeps suite pointers keyed by name and version under one mutex, and counts acquires and releases
 * per key so teardown can report imbalances. Tests can mark a key missing or null to imitate
 * absent suites. Requests for keys never registered are logged as unknown. Release, MakeMissing
 * and MakeNull create entries for unseen keys, and those entries stay unregistered.
 */
#include <NqHost/SuiteRegistry.h>

#include <fmt/format.h>

namespace nq::host {

void SuiteRegistry::Register(std::string name, int32_t version, const void* suite) {
    std::lock_guard lock(mMutex);
    // Registering the same key again replaces the pointer and keeps its counts and flags.
    Entry& entry = mEntries[{std::move(name), version}];
    entry.suite = suite;
    entry.registered = true;
}

bool SuiteRegistry::IsRegistered(const std::string& name, int32_t version) const {
    std::lock_guard lock(mMutex);
    const auto it = mEntries.find({name, version});
    return it != mEntries.end() && it->second.registered;
}

SPErr SuiteRegistry::Acquire(const char* name, int32_t version, const void** suite) {
    if (name == nullptr || suite == nullptr) {
        return kSPBadParameterError;
    }
    *suite = nullptr;
    std::lock_guard lock(mMutex);
    const auto it = mEntries.find({name, version});
    // Entries created only by Release or by the missing and null flags count as unknown here.
    if (it == mEntries.end() || !it->second.registered) {
        mUnknown.push_back(fmt::format("{} {}", name, version));
        return kSPSuiteNotFoundError;
    }
    Entry& entry = it->second;
    // A missing suite fails without counting an acquire and without being logged as unknown.
    if (entry.missing) {
        return kSPSuiteNotFoundError;
    }
    ++entry.counts.acquired;
    *suite = entry.null ? nullptr : entry.suite;
    return kSPNoError;
}

SPErr SuiteRegistry::Release(const char* name, int32_t version) {
    if (name == nullptr) {
        return kSPBadParameterError;
    }
    std::lock_guard lock(mMutex);
    // operator[] creates an entry for any key, so releasing an unregistered suite is counted and
    // shows up as an over-release in Problems.
    Entry& entry = mEntries[{name, version}];
    ++entry.counts.released;
    // Example: acquired once, released twice; the second release returns kSPBadParameterError but
    // is still counted.
    return entry.counts.released > entry.counts.acquired ? kSPBadParameterError : kSPNoError;
}

void SuiteRegistry::MakeMissing(const std::string& name, int32_t version, bool missing) {
    std::lock_guard lock(mMutex);
    mEntries[{name, version}].missing = missing;
}

void SuiteRegistry::MakeNull(const std::string& name, int32_t version, bool null) {
    std::lock_guard lock(mMutex);
    mEntries[{name, version}].null = null;
}

SuiteRegistry::Counts SuiteRegistry::GetCounts(const std::string& name, int32_t version) const {
    std::lock_guard lock(mMutex);
    const auto it = mEntries.find({name, version});
    return it == mEntries.end() ? Counts{} : it->second.counts;
}

std::vector<std::string> SuiteRegistry::UnknownRequests() const {
    std::lock_guard lock(mMutex);
    return mUnknown;
}

std::vector<std::string> SuiteRegistry::Problems() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> problems;
    for (const auto& [key, entry] : mEntries) {
        // A signed difference. For example, acquired 3 and released 1 gives 2, which is reported
        // as not released.
        const int64_t live = entry.counts.acquired - entry.counts.released;
        if (live > 0) {
            problems.push_back(fmt::format("suite \"{}\" version {} not released: acquired {} times, released {}",
                                           key.first, key.second, entry.counts.acquired, entry.counts.released));
        } else if (live < 0) {
            problems.push_back(fmt::format("suite \"{}\" version {} released more often than acquired: "
                                           "acquired {} times, released {}",
                                           key.first, key.second, entry.counts.acquired, entry.counts.released));
        }
    }
    return problems;
}

}  // namespace nq::host
