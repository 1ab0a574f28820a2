#pragma once

// Reporting failures that cannot be thrown (destructors, release steps,
// callbacks run by a queue) without knowing who shows them. The host bridge
// installs its reporter when the plug-in is set up; the render layer and the
// GPU utilities report through ReportError and never see the host.

#include <exception>
#include <string_view>

namespace nq {

// Shows or records one message; may throw (ReportExceptions swallows it).
using ErrorReporter = void (*)(std::string_view message);

// Installs the reporter for the whole process and returns the one it
// replaces; nullptr drops every report. Safe from any thread.
ErrorReporter SetErrorReporter(ErrorReporter reporter) noexcept;

// Passes the message to the installed reporter; nothing happens without one.
void ReportError(std::string_view message);

// For destructors and release steps: runs `body`, reports what it throws and
// carries on. Never throws.
template <class Body>
void ReportExceptions(Body&& body) noexcept {
    try {
        try {
            body();
        } catch (const std::exception& e) {
            ReportError(e.what());
        } catch (...) {
            ReportError("Unexpected exception");
        }
    } catch (...) {
        // Nowhere left to report to.
    }
}

}  // namespace nq
