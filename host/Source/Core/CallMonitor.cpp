/*
 * Records how often and in what order named calls are entered, and holds faults by call name that
 * make Enter return an error code, either once or until cleared. Note adds free text to the same
 * log. One mutex guards counts, log and faults.
 */
#include <NqHost/CallMonitor.h>

namespace nq::host {

void CallMonitor::FailCall(std::string call, int32_t code, FaultMode mode) {
    std::lock_guard lock(mMutex);
    // Replaces any fault already set for this call name.
    mFaults[std::move(call)] = {code, mode};
}

void CallMonitor::ClearFault(const std::string& call) {
    std::lock_guard lock(mMutex);
    mFaults.erase(call);
}

void CallMonitor::ClearAll() {
    std::lock_guard lock(mMutex);
    mFaults.clear();
}

std::optional<int32_t> CallMonitor::Enter(std::string_view call) {
    std::lock_guard lock(mMutex);
    // Looks up by string_view and allocates the name only on a call's first entry.
    auto count = mCounts.find(call);
    if (count == mCounts.end()) {
        count = mCounts.emplace(std::string(call), 0).first;
    }
    ++count->second;
    mLog.emplace_back(call);
    const auto fault = mFaults.find(call);
    if (fault == mFaults.end()) {
        return std::nullopt;
    }
    const int32_t code = fault->second.code;
    // A Once fault is removed on its first hit, so the next call of that name gets no fault.
    if (fault->second.mode == FaultMode::Once) {
        mFaults.erase(fault);
    }
    return code;
}

// Calls never entered count 0.
int64_t CallMonitor::Count(std::string_view call) const {
    std::lock_guard lock(mMutex);
    const auto it = mCounts.find(call);
    return it == mCounts.end() ? 0 : it->second;
}

std::vector<std::string> CallMonitor::Log() const {
    std::lock_guard lock(mMutex);
    return mLog;
}

void CallMonitor::Note(std::string entry) {
    std::lock_guard lock(mMutex);
    mLog.push_back(std::move(entry));
}

void CallMonitor::ClearLog() {
    std::lock_guard lock(mMutex);
    mLog.clear();
}

}  // namespace nq::host
