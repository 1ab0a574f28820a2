#pragma once

// How every suite function and callback of the in-process host runs: the
// host's call monitor counts the call by name, a fault injected for that name
// takes the place of the call, and nothing thrown leaves it (the suites are C
// functions): an error result comes back instead.

#include <NqHost/Host.h>

#include <AE_Effect.h>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace nq::host::detail {

// What a faulted call does by default: it returns the injected code without
// running.
struct ReturnFault {
    int32_t operator()(int32_t code, Host&) const { return code; }
};

// Runs `body(host)` as the call `name`. When a fault is injected for `name`,
// `onFault(code, host)` runs instead and gives the result (the default
// returns the code; functions without an error result return what stands for
// failure, or run anyway when they have no way to fail). When anything
// throws, calls with an error result return PF_Err_INTERNAL_STRUCT_DAMAGED,
// the others a value-initialized result.
template <class Body, class OnFault = ReturnFault>
auto SuiteCall(const char* name, Body&& body, OnFault&& onFault = {}) noexcept
    -> std::invoke_result_t<Body, Host&> {
    using Result = std::invoke_result_t<Body, Host&>;
    try {
        Host& host = Host::Current();
        if (const auto fault = host.Calls().Enter(name)) {
            return std::forward<OnFault>(onFault)(*fault, host);
        }
        return std::forward<Body>(body)(host);
    } catch (...) {
        if constexpr (std::is_same_v<Result, int32_t>) {
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        } else {
            return Result();
        }
    }
}

// The same for a callback that names its object by a reference the plug-in
// passes (its effect reference): `object` is what the reference names, null
// when it names nothing, which is refused with PF_Err_BAD_CALLBACK_PARAM
// before the call is counted; otherwise `body(object, host)` runs as the call
// `name`.
template <class Object, class Body>
int32_t SuiteCallOn(const char* name, Object* object, Body&& body) noexcept {
    if (object == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return SuiteCall(name, [&](Host& host) -> int32_t { return std::forward<Body>(body)(object, host); });
}

}  // namespace nq::host::detail
