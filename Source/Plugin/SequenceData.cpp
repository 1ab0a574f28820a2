#include "SequenceData.h"

#include <AEFX_SuiteHelper.h>
#include <AE_EffectCBSuites.h>

#include <cstring>

namespace {

constexpr PF_Err kErrGeneral = PF_Err_INTERNAL_STRUCT_DAMAGED;

// The handle suite for the length of one call.
class HandleSuite {
public:
    HandleSuite(PF_InData* in, PF_OutData* out) : mIn(in), mOut(out) {
        void* suite = nullptr;
        mErr = AEFX_AcquireSuite(in, out, kPFHandleSuite, kPFHandleSuiteVersion1, "Couldn't load the handle suite.",
                                 &suite);
        mSuite = mErr == PF_Err_NONE ? static_cast<const PF_HandleSuite1*>(suite) : nullptr;
    }
    ~HandleSuite() {
        if (mSuite) {
            AEFX_ReleaseSuite(mIn, mOut, kPFHandleSuite, kPFHandleSuiteVersion1, nullptr);
        }
    }
    HandleSuite(const HandleSuite&) = delete;
    HandleSuite& operator=(const HandleSuite&) = delete;

    PF_Err Error() const { return mErr; }
    const PF_HandleSuite1* operator->() const { return mSuite; }

private:
    PF_InData* mIn;
    PF_OutData* mOut;
    PF_Err mErr = PF_Err_NONE;
    const PF_HandleSuite1* mSuite = nullptr;
};

bool MemoryGone(PF_Handle handle) {
    return *handle == nullptr;
}

// A new one-byte placeholder into out; `noHandle` is the result when the
// host gives no handle.
PF_Err MakePlaceholder(const HandleSuite& suite, PF_OutData* out, PF_Err noHandle) {
    PF_Handle handle = suite->host_new_handle(1);
    if (handle == nullptr) {
        return noHandle;
    }
    auto* bytes = static_cast<uint8_t*>(suite->host_lock_handle(handle));
    if (bytes == nullptr) {
        // Nothing refers to the handle: give it back rather than leak it.
        suite->host_dispose_handle(handle);
        return PF_Err_NONE;
    }
    bytes[0] = 0;
    out->sequence_data = handle;
    suite->host_unlock_handle(handle);
    return PF_Err_NONE;
}

// The 16-byte record into a new handle; null with the result in `err` when
// there is none to hand over.
PF_Handle MakeRecord(const HandleSuite& suite, PF_Err& err) {
    err = PF_Err_NONE;
    PF_Handle handle = suite->host_new_handle(kFlattenedSequenceRecord.size());
    if (handle == nullptr) {
        err = kErrGeneral;
        return nullptr;
    }
    auto* bytes = static_cast<uint8_t*>(suite->host_lock_handle(handle));
    if (bytes == nullptr) {
        suite->host_dispose_handle(handle);
        return nullptr;
    }
    std::memset(bytes, 0, kFlattenedSequenceRecord.size());
    std::memcpy(bytes, kFlattenedSequenceRecord.data(), kFlattenedSequenceRecord.size());
    return handle;
}

// The 16-byte record in out_data for in_data's placeholder; the placeholder
// is disposed of when `replace` (the flattened record takes its place), else
// it stays in use.
PF_Err Flatten(PF_InData* in_data, PF_OutData* out_data, bool replace) {
    if (in_data->sequence_data == nullptr) {
        return kErrGeneral;
    }
    if (MemoryGone(in_data->sequence_data)) {
        return PF_Err_NONE;
    }
    HandleSuite suite(in_data, out_data);
    if (suite.Error() != PF_Err_NONE) {
        return suite.Error();
    }
    PF_Err err = PF_Err_NONE;
    PF_Handle record = MakeRecord(suite, err);
    if (record == nullptr) {
        return err;
    }
    if (replace) {
        suite->host_dispose_handle(in_data->sequence_data);
    }
    out_data->sequence_data = record;
    suite->host_unlock_handle(record);
    return PF_Err_NONE;
}

}  // namespace

PF_Err SequenceSetup(PF_InData* in_data, PF_OutData* out_data) {
    HandleSuite suite(in_data, out_data);
    if (suite.Error() != PF_Err_NONE) {
        return suite.Error();
    }
    return MakePlaceholder(suite, out_data, PF_Err_OUT_OF_MEMORY);
}

PF_Err SequenceResetup(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data->sequence_data == nullptr || MemoryGone(in_data->sequence_data)) {
        return PF_Err_NONE;
    }
    HandleSuite suite(in_data, out_data);
    if (suite.Error() != PF_Err_NONE) {
        return suite.Error();
    }
    return MakePlaceholder(suite, out_data, PF_Err_NONE);
}

PF_Err SequenceFlatten(PF_InData* in_data, PF_OutData* out_data) {
    return Flatten(in_data, out_data, true);
}

PF_Err GetFlattenedSequenceData(PF_InData* in_data, PF_OutData* out_data) {
    return Flatten(in_data, out_data, false);
}

PF_Err SequenceSetdown(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data->sequence_data == nullptr) {
        return PF_Err_NONE;
    }
    HandleSuite suite(in_data, out_data);
    if (suite.Error() != PF_Err_NONE) {
        return suite.Error();
    }
    suite->host_dispose_handle(in_data->sequence_data);
    return PF_Err_NONE;
}
