/*
 * Implements the memory suite, the effect suite's disposal call and the application suite's colour
 * picker over state kept in the model. Memory handles are model-owned blocks that FindMemHandle
 * resolves. Locks are counted per block, and unlocking a block that has no locks is recorded as
 * misuse. Effect references handed out by the interface suite are released here. The colour picker
 * answers with whatever colour the model supplies next, and reports a cancel when there is none.
 */
#include "ProjectSuitesCommon.h"

#include <NqHost/ScriptHost.h>

#include <AE_AppSuite.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// The memory suite, the effect suite and the application suite's colour
// picker.

namespace nq::host {

namespace {

using namespace detail;

// --- Memory and effects --------------------------------------------------------------------

A_Err NewMemHandle(AEGP_PluginID, const A_char*, AEGP_MemSize size, AEGP_MemFlag, AEGP_MemHandle* memPH) {
    // The name and flags are ignored; the model makes a block of size bytes with no source data to
    // copy.
    return ProjectCall("AEGP_NewMemHandle", [&](ProjectModel& model) -> A_Err {
        if (memPH == nullptr) {
            return kBadParam;
        }
        *memPH = model.NewMemHandle(nullptr, static_cast<size_t>(size));
        return A_Err_NONE;
    });
}

A_Err FreeMemHandle(AEGP_MemHandle memH) {
    return ProjectCall("AEGP_FreeMemHandle", [&](ProjectModel& model) -> A_Err {
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        // A handle that the model does not know is recorded as misuse and fails.
        if (block == nullptr) {
            model.NoteMisuse("AEGP_FreeMemHandle of an unknown handle");
            return kInvalid;
        }
        model.FreeMemHandle(memH);
        return A_Err_NONE;
    });
}

A_Err LockMemHandle(AEGP_MemHandle memH, void** ptr_to_ptr) {
    return ProjectCall("AEGP_LockMemHandle", [&](ProjectModel& model) -> A_Err {
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        if (block == nullptr || ptr_to_ptr == nullptr) {
            return kInvalid;
        }
        // Locks nest: two LockMemHandle calls need two UnlockMemHandle calls to bring the count
        // back to zero.
        ++block->locks;
        // An empty block still has an address while locked.
        *ptr_to_ptr = block->bytes.empty() ? static_cast<void*>(&block->empty) : block->bytes.data();
        return A_Err_NONE;
    });
}

A_Err UnlockMemHandle(AEGP_MemHandle memH) {
    return ProjectCall("AEGP_UnlockMemHandle", [&](ProjectModel& model) -> A_Err {
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        // A missing block or one with no outstanding locks is refused, so the count never goes
        // below zero.
        if (block == nullptr || block->locks == 0) {
            model.NoteMisuse("AEGP_UnlockMemHandle of a handle that is not locked");
            return kInvalid;
        }
        --block->locks;
        return A_Err_NONE;
    });
}

A_Err GetMemHandleSize(AEGP_MemHandle memH, AEGP_MemSize* sizeP) {
    return ProjectCall("AEGP_GetMemHandleSize", [&](ProjectModel& model) -> A_Err {
        // The size is the block's byte count, which is 0 for an empty block.
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        if (block == nullptr || sizeP == nullptr) {
            return kInvalid;
        }
        *sizeP = block->bytes.size();
        return A_Err_NONE;
    });
}

A_Err DisposeEffect(AEGP_EffectRefH effectH) {
    return ProjectCall("AEGP_DisposeEffect", [&](ProjectModel& model) -> A_Err {
        // Only references the model knows can be disposed; anything else is recorded as misuse.
        if (model.FindEffectRef(effectH) == nullptr) {
            model.NoteMisuse("AEGP_DisposeEffect of an unknown effect reference");
            return kInvalid;
        }
        model.DisposeEffectRef(effectH);
        return A_Err_NONE;
    });
}

// --- Colour picker ---------------------------------------------------------------------------

PF_Err AppColorPickerDialog(const A_char* dialog_titleZ0, const PF_PixelFloat* sample_colorP, PF_Boolean,
                            PF_PixelFloat* result_colorP) {
    return ProjectCall("PF_AppColorPickerDialog", [&](ProjectModel& model) -> A_Err {
        // The sample colour must be present but is not read, and the boolean argument is ignored;
        // the title goes to the model as given, even when it is null.
        if (sample_colorP == nullptr || result_colorP == nullptr) {
            return kBadParam;
        }
        const auto picked = model.NextColorPick(dialog_titleZ0);
        // With no colour to give, the call reports a cancel and leaves the result untouched.
        if (!picked) {
            return PF_Interrupt_CANCEL;
        }
        *result_colorP = *picked;
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterMemoryEffectAppSuites(SuiteRegistry& suites) {
    // Static tables keep the registered function pointers valid.
    static const AEGP_MemorySuite1 memory{NewMemHandle, FreeMemHandle, LockMemHandle, UnlockMemHandle,
                                          GetMemHandleSize};
    static const AEGP_EffectSuite2 effect{DisposeEffect};
    static const PF_AppSuite1 app{AppColorPickerDialog};

    suites.Register(kAEGPMemorySuite, kAEGPMemorySuiteVersion1, &memory);
    suites.Register(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &effect);
    suites.Register(kPFAppSuite, kPFAppSuiteVersion1, &app);
}

}  // namespace nq::host
