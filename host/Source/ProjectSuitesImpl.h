#pragma once

#include <NqHost/ProjectModel.h>
#include <NqHost/SuiteRegistry.h>

#include <mutex>
#include <utility>

namespace nq::host {

// Registers the AEGP project suites, the mask path suites and the effect
// application suite with the host.
void RegisterProjectSuites(SuiteRegistry& suites);

namespace detail {

// Runs one named suite call against the live model under the model's lock:
// counts it with the host's call monitor, returns an injected failure
// instead of running it,
// and turns anything thrown into an internal-error result (no exception
// leaves a suite function).
template <class Body>
A_Err ProjectCall(const char* name, Body&& body) noexcept {
    try {
        ProjectModel* model = ProjectModel::Current();
        if (model == nullptr) {
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
        if (const auto fault = Host::Current().Calls().Enter(name)) {
            return *fault;
        }
        // Render threads call at once; each call has the model to itself
        // for its own run only.
        std::lock_guard lock(model->Mutex());
        return std::forward<Body>(body)(*model);
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

}  // namespace detail
}  // namespace nq::host
