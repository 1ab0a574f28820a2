#pragma once

// Turning failures into host results and messages.

#include <PluginBase/Exception.h>

#include <AE_Effect.h>

#include <exception>
#include <new>
#include <string_view>

namespace nq {

static_assert(kHostMessageBytes == PF_MAX_EFFECT_MSG_LEN);

// Writes `message` into `out`'s message buffer while the buffer is still
// empty (the first message of a call wins): its first kHostMessageBytes
// bytes at most, never ending inside a UTF-8 character, and a terminating
// zero. Returns whether it wrote.
bool WriteHostMessage(PF_OutData& out, std::string_view message);

// Writes a message into the running host call's message buffer as
// WriteHostMessage does, setting the display-error flag when written. Fails
// outside a host call.
void ReportErrorAE(std::string_view message);

namespace detail {
// ReportErrorAE that swallows its own failure (no host call, no memory):
// the guard's result must reach the host whatever happens to the message.
template <class MakeMessage>
void ReportQuietlyAE(MakeMessage&& makeMessage) noexcept {
    try {
        ReportErrorAE(makeMessage());
    } catch (...) {
    }
}
}  // namespace detail

// The guard around every host command: runs `body` and turns whatever it
// throws into the command's result, reporting the message (never for the
// user's cancel, 517).
template <class Body>
PF_Err GuardAE(Body&& body) noexcept {
    try {
        body();
        return PF_Err_NONE;
    } catch (const Exception& e) {
        if (e.GetCode() != kInterruptCancel) {
            detail::ReportQuietlyAE([&] { return std::string_view(e.what()); });
        }
        return e.GetCode();
    } catch (const std::exception& e) {
        detail::ReportQuietlyAE([&] { return fmt::format("Unexpected exception with message \"{}\"", e.what()); });
        return kErrInternalStructDamaged;
    } catch (int code) {
        detail::ReportQuietlyAE([&] { return fmt::format("Unexpected exception with code {}", PFErrToString(code)); });
        return code;
    } catch (...) {
        detail::ReportQuietlyAE([] { return std::string_view("Unexpected exception"); });
        return kErrInternalStructDamaged;
    }
}

// For destructors and release steps that call the host: runs `body`,
// reports what it throws and carries on. Never throws.
template <class Body>
void ReportExceptionsAE(Body&& body) noexcept {
    try {
        try {
            body();
        } catch (const std::exception& e) {
            ReportErrorAE(e.what());
        } catch (...) {
            ReportErrorAE("Unexpected exception");
        }
    } catch (...) {
        // Nowhere left to report to.
    }
}

}  // namespace nq
