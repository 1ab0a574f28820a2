/*
 * Implements the project and item suites over a single project. The project count is fixed at 1,
 * only index 0 resolves, and any project handle passed in must equal ProjectHandle of the model.
 * Item walks go through model.Items(): GetFirstProjItem takes the front of that list, and each
 * GetNextProjItem scans the list for the current item, so walking n items costs on the order of n
 * squared comparisons. New folders go under the root unless a parent folder is given.
 * RegisterItemSuites exposes item suite versions 6 and 9, and version 9 adds names and folder
 * creation.
 */
#include "ProjectSuitesCommon.h"

#include <NqHost/ScriptHost.h>

#include <AE_AppSuite.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// The project and item suites: projects, the item tree and folders.

namespace nq::host {

namespace {

using namespace detail;

// --- Project and items ---------------------------------------------------------------

A_Err GetNumProjects(A_long* num_projPL) {
    // The count is always 1; the model is not consulted.
    return ProjectCall("AEGP_GetNumProjects", [&](ProjectModel&) -> A_Err {
        if (num_projPL == nullptr) {
            return kBadParam;
        }
        *num_projPL = 1;
        return A_Err_NONE;
    });
}

A_Err GetProjectByIndex(A_long proj_indexL, AEGP_ProjectH* projPH) {
    return ProjectCall("AEGP_GetProjectByIndex", [&](ProjectModel& model) -> A_Err {
        // A null output here returns kInvalid rather than kBadParam, and any index other than 0
        // fails.
        if (projPH == nullptr || proj_indexL != 0) {
            return kInvalid;
        }
        *projPH = ProjectHandle(model);
        return A_Err_NONE;
    });
}

A_Err GetProjectRootFolder(AEGP_ProjectH projH, AEGP_ItemH* root_folderPH) {
    return ProjectCall("AEGP_GetProjectRootFolder", [&](ProjectModel& model) -> A_Err {
        // A handle for anything other than this model's project is rejected.
        if (root_folderPH == nullptr || projH != ProjectHandle(model)) {
            return kBadParam;
        }
        *root_folderPH = H(&model.Root());
        return A_Err_NONE;
    });
}

A_Err GetFirstProjItem(AEGP_ProjectH projH, AEGP_ItemH* itemPH) {
    return ProjectCall("AEGP_GetFirstProjItem", [&](ProjectModel& model) -> A_Err {
        if (itemPH == nullptr || projH != ProjectHandle(model)) {
            return kBadParam;
        }
        // An empty item list yields a null first item, and the call still succeeds.
        const auto items = model.Items();
        *itemPH = items.empty() ? nullptr : H(items.front());
        return A_Err_NONE;
    });
}

A_Err GetNextProjItem(AEGP_ProjectH projH, AEGP_ItemH itemH, AEGP_ItemH* next_itemPH) {
    return ProjectCall("AEGP_GetNextProjItem", [&](ProjectModel& model) -> A_Err {
        if (next_itemPH == nullptr || projH != ProjectHandle(model)) {
            return kBadParam;
        }
        const auto items = model.Items();
        // The successor is the next list entry, or null after the last one: for items [A, B], A
        // gives B and B gives null. An item that is not in the list fails with kInvalid.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (H(items[i]) == itemH) {
                *next_itemPH = i + 1 < items.size() ? H(items[i + 1]) : nullptr;
                return A_Err_NONE;
            }
        }
        return kInvalid;
    });
}

A_Err GetItemType(AEGP_ItemH itemH, AEGP_ItemType* item_typeP) {
    return ProjectCall("AEGP_GetItemType", [&](ProjectModel& model) -> A_Err {
        // In the item getters, unknown handles and null outputs both give kInvalid.
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || item_typeP == nullptr) {
            return kInvalid;
        }
        *item_typeP = item->type;
        return A_Err_NONE;
    });
}

A_Err GetItemParentFolder(AEGP_ItemH itemH, AEGP_ItemH* parent_folder_itemPH) {
    return ProjectCall("AEGP_GetItemParentFolder", [&](ProjectModel& model) -> A_Err {
        // An item with no parent yields a null handle rather than an error.
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || parent_folder_itemPH == nullptr) {
            return kInvalid;
        }
        *parent_folder_itemPH = item->parent != nullptr ? H(item->parent) : nullptr;
        return A_Err_NONE;
    });
}

A_Err GetItemDimensions(AEGP_ItemH itemH, A_long* widthPL, A_long* heightPL) {
    return ProjectCall("AEGP_GetItemDimensions", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || widthPL == nullptr || heightPL == nullptr) {
            return kInvalid;
        }
        *widthPL = item->width;
        *heightPL = item->height;
        return A_Err_NONE;
    });
}

A_Err GetItemName(AEGP_PluginID, AEGP_ItemH itemH, AEGP_MemHandle* unicode_namePH) {
    return ProjectCall("AEGP_GetItemName", [&](ProjectModel& model) -> A_Err {
        // The stored UTF-8 name is converted to UTF-16 and copied into a new text handle from the
        // model.
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || unicode_namePH == nullptr) {
            return kInvalid;
        }
        *unicode_namePH = model.NewTextHandle(ToUtf16(item->name));
        return A_Err_NONE;
    });
}

A_Err CreateNewFolder(const A_UTF16Char* nameZ, AEGP_ItemH parent_folderH0, AEGP_ItemH* new_folderPH) {
    return ProjectCall("AEGP_CreateNewFolder", [&](ProjectModel& model) -> A_Err {
        // A null parent means the root folder, but a non-null handle that FindItem does not
        // resolve fails instead of falling back to the root.
        ProjectItem* parent = parent_folderH0 != nullptr ? FindItem(model, parent_folderH0) : &model.Root();
        // The parent must be a folder, so an item of any other type cannot hold the new folder.
        if (nameZ == nullptr || new_folderPH == nullptr || parent == nullptr ||
            parent->type != AEGP_ItemType_FOLDER) {
            return kInvalid;
        }
        *new_folderPH = H(&model.AddFolder(ToUtf8(nameZ), parent));
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterItemSuites(SuiteRegistry& suites) {
    // Static tables keep the function pointers valid after registration.
    static const AEGP_ProjSuite6 proj{GetNumProjects, GetProjectByIndex, GetProjectRootFolder};
    static const AEGP_ItemSuite6 item6{GetFirstProjItem, GetNextProjItem, GetItemType, GetItemParentFolder,
                                       GetItemDimensions};
    static const AEGP_ItemSuite9 item9{GetFirstProjItem,    GetNextProjItem, GetItemType, GetItemParentFolder,
                                       GetItemDimensions,   GetItemName,     CreateNewFolder};

    suites.Register(kAEGPProjSuite, kAEGPProjSuiteVersion6, &proj);
    suites.Register(kAEGPItemSuite, kAEGPItemSuiteVersion6, &item6);
    suites.Register(kAEGPItemSuite, kAEGPItemSuiteVersion9, &item9);
}

}  // namespace nq::host
