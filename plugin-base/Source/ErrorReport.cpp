/*
 * Holds one process-wide error reporter in an atomic so it can be swapped from any thread;
 * messages are dropped while none is set.
 */
#include <PluginBase/ErrorReport.h>

#include <atomic>

namespace nq {

namespace {
std::atomic<ErrorReporter> gReporter{nullptr};
}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) noexcept {
    // Returns the previous reporter so the caller can put it back.
    return gReporter.exchange(reporter);
}

void ReportError(std::string_view message) {
    if (const ErrorReporter reporter = gReporter.load()) {
        reporter(message);
    }
}

}  // namespace nq
