/*
 * Implements the footage suite over the current model: each function runs inside ProjectCall and
 * resolves handles through the model. NewFootage creates free footage that the plug-in owns. That
 * footage must then be either added to a folder, which turns it into a project item, or disposed
 * of. Disposing of footage the plug-in does not own is recorded as misuse. Path queries return new
 * memory handles, which stay outstanding until freed.
 */
#include "ProjectSuitesCommon.h"

#include <NqHost/ScriptHost.h>

#include <AE_AppSuite.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// The footage suite: footage items and their files.

namespace nq::host {

namespace {

using namespace detail;

// --- Footage ---------------------------------------------------------------------------

A_Err GetMainFootageFromItem(AEGP_ItemH itemH, AEGP_FootageH* footagePH) {
    return ProjectCall("AEGP_GetMainFootageFromItem", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        // Only footage items have main footage; folders and comps return kInvalid.
        if (item == nullptr || footagePH == nullptr || !item->footage) {
            return kInvalid;
        }
        *footagePH = reinterpret_cast<AEGP_FootageH>(item->footage.get());
        return A_Err_NONE;
    });
}

A_Err NewFootage(AEGP_PluginID, const A_UTF16Char* pathZ, const AEGP_FootageLayerKey*,
                 const AEGP_FileSequenceImportOptions*, AEGP_InterpretationStyle, void*, AEGP_FootageH* footagePH) {
    // The layer key, sequence options, interpretation style and the untyped pointer are all
    // ignored.
    return ProjectCall("AEGP_NewFootage", [&](ProjectModel& model) -> A_Err {
        if (pathZ == nullptr || footagePH == nullptr) {
            return kBadParam;
        }
        std::u16string path;
        for (const A_UTF16Char* c = pathZ; *c != 0; ++c) {
            path += static_cast<char16_t>(*c);
        }
        std::error_code error;
        // The error_code overload reports filesystem failures as false instead of throwing, so
        // they become kFailed.
        if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
            return kFailed;
        }
        *footagePH = model.NewFreeFootage(std::move(path));
        return A_Err_NONE;
    });
}

A_Err AddFootageToProject(AEGP_FootageH footageH, AEGP_ItemH folderH, AEGP_ItemH* added_itemH0) {
    return ProjectCall("AEGP_AddFootageToProject", [&](ProjectModel& model) -> A_Err {
        ProjectItem* folder = FindItem(model, folderH);
        // The footage must still be free, and the target must be a folder; the root qualifies
        // because FindItem accepts it. The output handle is optional.
        if (!model.IsFreeFootage(footageH) || folder == nullptr || folder->type != AEGP_ItemType_FOLDER) {
            return kInvalid;
        }
        ProjectItem& item = model.AdoptFootage(footageH, *folder);
        if (added_itemH0 != nullptr) {
            *added_itemH0 = H(&item);
        }
        return A_Err_NONE;
    });
}

A_Err DisposeFootage(AEGP_FootageH footageH) {
    return ProjectCall("AEGP_DisposeFootage", [&](ProjectModel& model) -> A_Err {
        if (!model.IsFreeFootage(footageH)) {
            model.NoteMisuse("AEGP_DisposeFootage of footage the plug-in does not own");
            return kInvalid;
        }
        model.DisposeFreeFootage(footageH);
        return A_Err_NONE;
    });
}

A_Err GetFootageNumFiles(AEGP_FootageH footageH, A_long* num_filesPL0, A_long* files_per_framePL0) {
    return ProjectCall("AEGP_GetFootageNumFiles", [&](ProjectModel& model) -> A_Err {
        ProjectFootage* footage = model.FindFootage(footageH);
        if (footage == nullptr) {
            return kInvalid;
        }
        if (num_filesPL0 != nullptr) {
            *num_filesPL0 = footage->path.empty() ? 0 : footage->numFiles;
        }
        if (files_per_framePL0 != nullptr) {
            *files_per_framePL0 = 1;
        }
        return A_Err_NONE;
    });
}

A_Err GetFootagePath(AEGP_FootageH footageH, A_long frame_numL, A_long file_indexL, AEGP_MemHandle* unicode_pathPH) {
    return ProjectCall("AEGP_GetFootagePath", [&](ProjectModel& model) -> A_Err {
        ProjectFootage* footage = model.FindFootage(footageH);
        if (footage == nullptr || unicode_pathPH == nullptr || frame_numL < 0 || file_indexL < 0 ||
            file_indexL >= std::max<A_long>(footage->numFiles, 1)) {
            return kInvalid;
        }
        *unicode_pathPH = footage->path.empty() ? nullptr : model.NewTextHandle(footage->path);
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterFootageSuites(SuiteRegistry& suites) {
    // Static, so the table outlives this call; the function pointers follow the order of the
    // suite's fields.
    static const AEGP_FootageSuite5 footage{GetMainFootageFromItem, NewFootage,         AddFootageToProject,
                                            DisposeFootage,         GetFootageNumFiles, GetFootagePath};

    suites.Register(kAEGPFootageSuite, kAEGPFootageSuiteVersion5, &footage);
}

}  // namespace nq::host
