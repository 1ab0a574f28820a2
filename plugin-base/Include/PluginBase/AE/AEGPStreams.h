#pragma once

// Host property streams (the effect's parameters, a layer's transform) and
// the values read from them. Same rules as the project-object wrappers:
// made from one nq::AEGP::Suites context, one host call per operation,
// "Failed to call ..." on a non-zero result, non-throwing destructors.

#include <PluginBase/AE/AEGPObjects.h>

#include <string>

namespace nq::AEGP {

// A value read from a stream; owned values are disposed of when destroyed.
class StreamValue {
public:
    StreamValue(Suites* suites, int32_t owned, const AEGP_StreamValue2& value)
        : mSuites(suites), mOwned(owned), mValue(value) {}
    ~StreamValue();
    StreamValue(StreamValue&& other) noexcept;
    StreamValue& operator=(StreamValue&&) = delete;
    StreamValue(const StreamValue&) = delete;
    StreamValue& operator=(const StreamValue&) = delete;

    const AEGP_StreamValue2& GetValue() const { return mValue; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_StreamValue2 mValue;
};

class Stream {
public:
    Stream(Suites* suites, int32_t owned, AEGP_StreamRefH streamHandle)
        : mSuites(suites), mOwned(owned), mStreamHandle(streamHandle) {}
    ~Stream();
    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&&) = delete;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    StreamValue GetNewStreamValue(AEGP_LTimeMode timeMode, const A_Time& time, bool preExpression) const;
    void SetStreamValue(const StreamValue& value) const;
    // Writes a bare value (a record without a stream handle).
    void SetStreamVal(const AEGP_StreamVal2& val) const;
    // The name the user sees; empty when the host has none.
    std::string GetStreamName() const;
    void SetStreamName(const std::string& name) const;
    AEGP_DynStreamFlags GetDynamicStreamFlags() const;
    void SetDynamicStreamFlag(AEGP_DynStreamFlags one_flag, bool undoable, bool set) const;
    void SetExpression(const std::string& text) const;
    void SetExpressionState(bool enabled) const;

    bool IsEmpty() const { return mStreamHandle == nullptr; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }
    AEGP_PluginID GetPluginId() const { return mSuites->GetPluginId(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    AEGP_StreamRefH mStreamHandle;
};

}  // namespace nq::AEGP
