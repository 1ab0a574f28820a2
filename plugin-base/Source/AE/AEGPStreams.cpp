/*
 * Wraps host stream handles and stream value records in objects that dispose of what they own, and
 * forwards reads and writes of values, names, flags and expressions. StreamValue holds a value
 * record filled by GetNewStreamValue, and Stream holds a stream handle. Each is disposed through
 * the stream suites only when its ownership flag is set, and a move hands that ownership to the
 * new object. Setters convert UTF-8 to UTF-16 and keep the converted string alive across the host
 * call. Every call is checked by NQ_AEGP_CHECK.
 */
#include <PluginBase/AE/AEGPStreams.h>

#include "AEGPCall.h"

#include <PluginBase/AE/ErrorReportAE.h>

#include <cstring>
#include <utility>

namespace nq::AEGP {

// --- StreamValue -------------------------------------------------------------

StreamValue::~StreamValue() {
    // A record with a null stream handle, such as a moved-from one, is never disposed.
    if (mOwned == 0 || mValue.streamH == nullptr) {
        return;
    }
    ReportExceptionsAE([&] { GetSuites().StreamSuite5()->AEGP_DisposeStreamValue(&mValue); });
}

StreamValue::StreamValue(StreamValue&& other) noexcept
    : mSuites(other.mSuites), mOwned(std::exchange(other.mOwned, 0)), mValue(other.mValue) {
    // The record is copied as it is. Clearing the source's stream handle, along with its zeroed
    // ownership, keeps the same record from being disposed twice.
    other.mValue.streamH = nullptr;
}

// --- Stream ------------------------------------------------------------------

Stream::~Stream() {
    if (mOwned == 0 || mStreamHandle == nullptr) {
        return;
    }
    ReportExceptionsAE([&] { GetSuites().StreamSuite4()->AEGP_DisposeStream(mStreamHandle); });
}

Stream::Stream(Stream&& other) noexcept
    : mSuites(other.mSuites), mOwned(std::exchange(other.mOwned, 0)),
      mStreamHandle(std::exchange(other.mStreamHandle, nullptr)) {}

StreamValue Stream::GetNewStreamValue(AEGP_LTimeMode timeMode, const A_Time& time, bool preExpression) const {
    const A_Time timeT = time;
    const A_Boolean preExpressionB = preExpression ? TRUE : FALSE;
    AEGP_StreamValue2 value;
    // Zeroed so that fields the host does not fill stay zero. If the call fails, the check throws
    // and no StreamValue is built.
    std::memset(&value, 0, sizeof(value));
    NQ_AEGP_CHECK(GetSuites().StreamSuite5()->AEGP_GetNewStreamValue(GetPluginId(), mStreamHandle, timeMode, &timeT,
                                                                    preExpressionB, &value),
                  "GetSuites().StreamSuite5()->AEGP_GetNewStreamValue( GetPluginId(), mStreamHandle, timeMode, "
                  "&timeT, preExpressionB, &value)");
    // Ownership 1: the returned object disposes of the record when it is destroyed.
    return StreamValue(mSuites, 1, value);
}

void Stream::SetStreamValue(const StreamValue& value) const {
    // The host takes the record by a non-const pointer but does not change it.
    AEGP_StreamValue2 record = value.GetValue();
    // The copy is not disposed of here; the caller's StreamValue keeps ownership of the record.
    NQ_AEGP_CHECK(GetSuites().StreamSuite5()->AEGP_SetStreamValue(GetPluginId(), mStreamHandle, &record),
                  "GetSuites().StreamSuite5()->AEGP_SetStreamValue( GetPluginId(), mStreamHandle, "
                  "&value.GetValue())");
}

void Stream::SetStreamVal(const AEGP_StreamVal2& val) const {
    AEGP_StreamValue2 value;
    // The record has no stream handle and no owner; only val is set, and nothing is disposed
    // afterwards.
    std::memset(&value, 0, sizeof(value));
    value.streamH = nullptr;
    value.val = val;
    NQ_AEGP_CHECK(GetSuites().StreamSuite5()->AEGP_SetStreamValue(GetPluginId(), mStreamHandle, &value),
                  "GetSuites().StreamSuite5()->AEGP_SetStreamValue( GetPluginId(), mStreamHandle, &value)");
}

std::string Stream::GetStreamName() const {
    AEGP_MemHandle handle = nullptr;
    NQ_AEGP_CHECK(GetSuites().StreamSuite5()->AEGP_GetStreamName(GetPluginId(), mStreamHandle, FALSE, &handle),
                  "GetSuites().StreamSuite5()->AEGP_GetStreamName( GetPluginId(), mStreamHandle, FALSE, &handle)");
    // A null name handle gives an empty string, without building a MemHandle.
    if (handle == nullptr) {
        return {};
    }
    // The name's handle is the caller's: freed once the text is copied.
    MemHandle text(mSuites, 1, handle);
    const void* data = text.GetPtr();
    return nq::ToUtf8(detail::ReadUtf16(data, static_cast<std::size_t>(text.GetSize())));
}

void Stream::SetStreamName(const std::string& name) const {
    // u16Str must live until the host call returns.
    const std::u16string u16Str = nq::ToUtf16(name);
    NQ_AEGP_CHECK(GetSuites().DynamicStreamSuite4()->AEGP_SetStreamName(
                      mStreamHandle, reinterpret_cast<const A_UTF16Char*>(u16Str.c_str())),
                  "GetSuites().DynamicStreamSuite4()->AEGP_SetStreamName( mStreamHandle, reinterpret_cast<const "
                  "A_UTF16Char*>(u16Str.c_str()))");
}

AEGP_DynStreamFlags Stream::GetDynamicStreamFlags() const {
    // Starts at 0; a failed call throws instead of returning it.
    AEGP_DynStreamFlags flags = 0;
    NQ_AEGP_CHECK(GetSuites().DynamicStreamSuite4()->AEGP_GetDynamicStreamFlags(mStreamHandle, &flags),
                  "GetSuites().DynamicStreamSuite4()->AEGP_GetDynamicStreamFlags( mStreamHandle, &flags)");
    return flags;
}

// set true sets one_flag and false clears it; undoable is passed to the host as its boolean.
void Stream::SetDynamicStreamFlag(AEGP_DynStreamFlags one_flag, bool undoable, bool set) const {
    const A_Boolean undoableB = undoable ? TRUE : FALSE;
    const A_Boolean setB = set ? TRUE : FALSE;
    NQ_AEGP_CHECK(
        GetSuites().DynamicStreamSuite4()->AEGP_SetDynamicStreamFlag(mStreamHandle, one_flag, undoableB, setB),
        "GetSuites().DynamicStreamSuite4()->AEGP_SetDynamicStreamFlag( mStreamHandle, one_flag, undoableB, setB)");
}

// Sets only the expression text; SetExpressionState turns it on or off separately.
void Stream::SetExpression(const std::string& text) const {
    const std::u16string u16Value = nq::ToUtf16(text);
    NQ_AEGP_CHECK(GetSuites().StreamSuite5()->AEGP_SetExpression(
                      GetPluginId(), mStreamHandle, reinterpret_cast<const A_UTF16Char*>(u16Value.c_str())),
                  "GetSuites().StreamSuite5()->AEGP_SetExpression( GetPluginId(), mStreamHandle, "
                  "reinterpret_cast<const A_UTF16Char*>(u16Value.c_str()))");
}

void Stream::SetExpressionState(bool enabled) const {
    NQ_AEGP_CHECK(
        GetSuites().StreamSuite5()->AEGP_SetExpressionState(GetPluginId(), mStreamHandle, enabled ? TRUE : FALSE),
        "GetSuites().StreamSuite5()->AEGP_SetExpressionState( GetPluginId(), mStreamHandle, enabled ? TRUE : "
        "FALSE)");
}

}  // namespace nq::AEGP
