#pragma once

// Records the host's named calls (suite functions, callbacks) and injects
// failures into them: any named call can be made to fail with a chosen code,
// once or on every call. Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nq::host {

enum class FaultMode { Once, Always };

class CallMonitor {
public:
    // Makes the next call (Once) or every call (Always) of `call` fail with `code`.
    void FailCall(std::string call, int32_t code, FaultMode mode = FaultMode::Always);
    void ClearFault(const std::string& call);
    void ClearAll();

    // Counts the call and returns the code it must fail with, if any.
    std::optional<int32_t> Enter(std::string_view call);

    int64_t Count(std::string_view call) const;
    // Every call in order, as "<name>" or "<name> <detail>".
    std::vector<std::string> Log() const;
    void Note(std::string entry);
    void ClearLog();

private:
    struct Fault {
        int32_t code;
        FaultMode mode;
    };

    mutable std::mutex mMutex;
    std::map<std::string, Fault, std::less<>> mFaults;
    std::map<std::string, int64_t, std::less<>> mCounts;
    std::vector<std::string> mLog;
};

}  // namespace nq::host
