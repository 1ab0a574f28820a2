#pragma once

// Custom parameter values as the host's arbitrary data. The host keeps one
// memory handle per value and calls the plug-in (PF_Cmd_ARBITRARY_CALLBACK)
// whenever it creates, releases, copies, stores, restores, animates,
// compares, prints or scans one; HandleArbitraryCallback forwards the call to
// the handler the parameter was defined with (its refconPV).
//
// A handle holds the value object itself, constructed in place at the start
// of its memory (so readers may take that memory as the CustomBase); it is locked
// only while it is used, and unlocked on every way out. Every new handle is
// complete before the host sees it: when filling it fails, the value is
// destroyed, the handle disposed of and the error leaves the callback, so
// the host gets the error and no handle.
//
// One handler per value type, made on first use and shared; handlers hold no
// state, so calls from any thread need no lock.

#include <AE_Effect.h>

namespace nq {

class ArbHandlerBaseAE {
public:
    virtual ~ArbHandlerBaseAE() = default;

    virtual PF_ArbitraryH New() const = 0;
    virtual void Dispose(PF_ArbitraryH handle) const = 0;
    virtual PF_ArbitraryH Copy(PF_ArbitraryH source) const = 0;
    virtual A_u_long FlatSize(PF_ArbitraryH handle) const = 0;
    virtual void Flatten(PF_ArbitraryH handle, A_u_long size, void* buffer) const = 0;
    virtual PF_ArbitraryH Unflatten(A_u_long size, const void* data) const = 0;
    virtual PF_ArbitraryH Interpolate(double t, PF_ArbitraryH left, PF_ArbitraryH right) const = 0;
    virtual PF_ArbCompareResult Compare(PF_ArbitraryH a, PF_ArbitraryH b) const = 0;
    virtual A_u_long PrintSize(PF_ArbitraryH handle) const = 0;
    virtual void Print(PF_ArbitraryH handle, A_u_long size, A_char* buffer) const = 0;
    virtual PF_ArbitraryH Scan(A_u_long size, const A_char* text) const = 0;

    // Runs the selector of the host's record on the handler in its refconPV
    // (an ArbHandlerBaseAE*) and writes the result where the host asked. An
    // unknown selector does nothing. Needs a running host call.
    static void HandleArbitraryCallback(PF_ArbParamsExtra& extra);
};

// The handler of one value type T: nq::Ramp (flat form: its binary record),
// nq::Gradient, nq::GradientColorSpace or nq::VectorPath2DData (flat form:
// the JSON text). The printed form is the JSON text for all four.
template <typename T>
class ArbHandlerAE final : public ArbHandlerBaseAE {
public:
    static ArbHandlerAE& Get();

    PF_ArbitraryH New() const override;
    void Dispose(PF_ArbitraryH handle) const override;
    PF_ArbitraryH Copy(PF_ArbitraryH source) const override;
    A_u_long FlatSize(PF_ArbitraryH handle) const override;
    void Flatten(PF_ArbitraryH handle, A_u_long size, void* buffer) const override;
    PF_ArbitraryH Unflatten(A_u_long size, const void* data) const override;
    PF_ArbitraryH Interpolate(double t, PF_ArbitraryH left, PF_ArbitraryH right) const override;
    PF_ArbCompareResult Compare(PF_ArbitraryH a, PF_ArbitraryH b) const override;
    A_u_long PrintSize(PF_ArbitraryH handle) const override;
    void Print(PF_ArbitraryH handle, A_u_long size, A_char* buffer) const override;
    PF_ArbitraryH Scan(A_u_long size, const A_char* text) const override;

private:
    ArbHandlerAE() = default;
};

class Ramp;
class Gradient;
class GradientColorSpace;
class VectorPath2DData;

extern template class ArbHandlerAE<Ramp>;
extern template class ArbHandlerAE<Gradient>;
extern template class ArbHandlerAE<GradientColorSpace>;
extern template class ArbHandlerAE<VectorPath2DData>;

}  // namespace nq
