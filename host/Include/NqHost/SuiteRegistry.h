#pragma once

// The host's suites by (name, version), with per-suite acquire and release
// counts. A suite can be made missing (acquiring fails) or null (acquiring
// succeeds without a suite). Thread-safe.

#include <SPBasic.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace nq::host {

class SuiteRegistry {
public:
    struct Counts {
        int64_t acquired = 0;
        int64_t released = 0;
    };

    // `suite` points at the suite's function table, kept alive by the caller
    // (the host) for the registry's lifetime.
    void Register(std::string name, int32_t version, const void* suite);
    bool IsRegistered(const std::string& name, int32_t version) const;

    SPErr Acquire(const char* name, int32_t version, const void** suite);
    SPErr Release(const char* name, int32_t version);

    void MakeMissing(const std::string& name, int32_t version, bool missing = true);
    void MakeNull(const std::string& name, int32_t version, bool null = true);

    Counts GetCounts(const std::string& name, int32_t version) const;
    // Acquires of suites the host does not offer, as "<name> <version>".
    std::vector<std::string> UnknownRequests() const;
    // Suites acquired more often than released, or released more often than
    // acquired, described for a teardown report.
    std::vector<std::string> Problems() const;

private:
    struct Entry {
        const void* suite = nullptr;
        bool registered = false;
        bool missing = false;
        bool null = false;
        Counts counts;
    };
    using Key = std::pair<std::string, int32_t>;

    mutable std::mutex mMutex;
    std::map<Key, Entry> mEntries;
    std::vector<std::string> mUnknown;
};

}  // namespace nq::host
