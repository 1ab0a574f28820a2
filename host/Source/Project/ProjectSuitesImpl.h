#pragma once

#include "Core/SuiteCall.h"

#include <NqHost/ProjectModel.h>
#include <NqHost/SuiteRegistry.h>

#include <mutex>
#include <utility>

namespace nq::host {

// Registers the AEGP project suites, the mask path suites and the effect
// application suite with the host.
void RegisterProjectSuites(SuiteRegistry& suites);

namespace detail {

// Runs one named suite call against the live model under the model's lock
// (the host's suite call: counted, faults injected, nothing thrown leaves
// it); without a live model the call fails.
template <class Body>
A_Err ProjectCall(const char* name, Body&& body) noexcept {
    ProjectModel* model = ProjectModel::Current();
    if (model == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    return SuiteCall(name, [&](Host&) -> A_Err {
        // Render threads call at once; each call has the model to itself
        // for its own run only.
        std::lock_guard lock(model->Mutex());
        return std::forward<Body>(body)(*model);
    });
}

}  // namespace detail
}  // namespace nq::host
