#pragma once

// The host's side of one arbitrary-data parameter's callbacks: each
// operation is one PF_Cmd_ARBITRARY_CALLBACK call of the effect instance
// with its selector, the parameter's index and the refcon the plug-in gave
// at definition. The host never reads or moves the bytes of these handles;
// only the plug-in does, so the value objects it keeps in them stay put.
//
// A failed call throws ArbCallError with the plug-in's result code and the
// message it left for the host.

#include <NqHost/EffectInstance.h>

#include <AE_Effect.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nq::host {

class ArbCallError : public std::runtime_error {
public:
    ArbCallError(int selector, PF_Err err, std::string message);

    int GetSelector() const { return mSelector; }
    PF_Err GetErr() const { return mErr; }
    // out_data->return_msg of the failed call.
    const std::string& GetMessage() const { return mMessage; }

private:
    int mSelector;
    PF_Err mErr;
    std::string mMessage;
};

class ArbCallbacks {
public:
    ArbCallbacks(EffectInstance& instance, PF_ParamIndex index, void* refcon);

    PF_ArbitraryH New() const;
    void Dispose(PF_ArbitraryH handle) const;
    PF_ArbitraryH Copy(PF_ArbitraryH source) const;
    // FLAT_SIZE, then FLATTEN into a buffer of that size.
    std::vector<uint8_t> Flatten(PF_ArbitraryH handle) const;
    PF_ArbitraryH Unflatten(std::span<const uint8_t> data) const;
    PF_ArbitraryH Interpolate(double t, PF_ArbitraryH left, PF_ArbitraryH right) const;
    PF_ArbCompareResult Compare(PF_ArbitraryH a, PF_ArbitraryH b) const;
    // PRINT_SIZE, then PRINT; the text up to its NUL.
    std::string Print(PF_ArbitraryH handle) const;
    // SCAN of the text, handed over with its terminating NUL.
    PF_ArbitraryH Scan(std::string_view text) const;

    // Runs one call with a prepared record (selector and operands); the
    // index and refcon are filled in. Throws ArbCallError on failure.
    void Run(PF_ArbParamsExtra& extra) const;

private:
    EffectInstance& mInstance;
    PF_ParamIndex mIndex;
    void* mRefcon;
};

}  // namespace nq::host
