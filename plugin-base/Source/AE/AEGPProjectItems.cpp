/*
 * Wraps host suite calls for project items, layers, footage and host memory handles in small
 * objects that each carry the suites pointer, an ownership flag and a host handle. Every call goes
 * through NQ_AEGP_CHECK, which is given the text of the call as its message. Text from the host
 * arrives in a memory handle that TakeHostText locks, copies and frees through an owning
 * MemHandle. Text sent to the host is converted to UTF-16 first. Every Item and Footage returned
 * here is built with ownership 0, and AddFootageToProject takes ownership away from the footage
 * passed to it.
 */
#include <PluginBase/AE/AEGPObjects.h>

#include "AEGPCall.h"

#include <PluginBase/AE/ErrorReportAE.h>

#include <utility>

namespace nq::AEGP {

namespace {

// The UTF-16 text the host returned in a new memory handle. The handle is
// the caller's: it is unlocked and freed once the text is copied.
std::u16string TakeHostText(Suites* suites, AEGP_MemHandle handle) {
    // A null handle gives an empty string, and no MemHandle is built, so nothing is locked or
    // freed.
    if (handle == nullptr) {
        return {};
    }
    // Ownership 1 makes the destructor free the handle, after first undoing the lock that GetPtr
    // takes below.
    MemHandle text(suites, 1, handle);
    const void* data = text.GetPtr();
    // The copy is made here, while the handle is still locked; the handle is unlocked and freed
    // only when text goes out of scope at return.
    return detail::ReadUtf16(data, static_cast<std::size_t>(text.GetSize()));
}

}  // namespace

// --- MemHandle -----------------------------------------------------------------

MemHandle::MemHandle(Suites* suites, int32_t owned, AEGP_MemHandle memHandle)
    : mSuites(suites), mOwned(owned), mMemHandle(memHandle) {}

// Unlocks only if GetPtr locked the handle, then frees only an owned, non-null handle, in that
// order. Host errors are passed to ReportExceptionsAE, so nothing is thrown from the destructor.
MemHandle::~MemHandle() {
    if (mPtr != nullptr) {
        ReportExceptionsAE([&] { GetSuites().MemorySuite1()->AEGP_UnlockMemHandle(mMemHandle); });
    }
    if (mOwned != 0 && mMemHandle != nullptr) {
        ReportExceptionsAE([&] { GetSuites().MemorySuite1()->AEGP_FreeMemHandle(mMemHandle); });
    }
}

// The moved-from object keeps no ownership, handle or pointer, so its destructor neither unlocks
// nor frees. The single lock and the free pass to the new object.
MemHandle::MemHandle(MemHandle&& other) noexcept
    : mSuites(other.mSuites), mOwned(std::exchange(other.mOwned, 0)),
      mMemHandle(std::exchange(other.mMemHandle, nullptr)), mPtr(std::exchange(other.mPtr, nullptr)) {}

// Locks lazily, once: later calls return the cached pointer, so the one unlock in the destructor
// balances the lock.
void* MemHandle::GetPtr() {
    if (mPtr == nullptr) {
        NQ_AEGP_CHECK(GetSuites().MemorySuite1()->AEGP_LockMemHandle(mMemHandle, &mPtr),
                      "GetSuites().MemorySuite1()->AEGP_LockMemHandle(mMemHandle, &mPtr)");
    }
    return mPtr;
}

// Asks the host on every call; the size is not cached.
AEGP_MemSize MemHandle::GetSize() {
    AEGP_MemSize size = 0;
    NQ_AEGP_CHECK(GetSuites().MemorySuite1()->AEGP_GetMemHandleSize(mMemHandle, &size),
                  "GetSuites().MemorySuite1()->AEGP_GetMemHandleSize(mMemHandle, &size)");
    return size;
}

// --- Layer source name -------------------------------------------------------

std::string Layer::GetSourceName() const {
    AEGP_MemHandle handle = nullptr;
    // Only the last name output is requested; the output before it is passed as null. The handle
    // stays null if the host returns none.
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerName(GetPluginId(), mLayerHandle, nullptr, &handle),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerName( GetPluginId(), mLayerHandle, nullptr, &handle)");
    // A null handle becomes an empty string; otherwise the handle is freed after the copy.
    return nq::ToUtf8(TakeHostText(mSuites, handle));
}

// --- Item --------------------------------------------------------------------

AEGP_ItemType Item::GetItemType() const {
    // Starts as NONE, but a failed call throws, so this value is never returned on failure.
    AEGP_ItemType type = AEGP_ItemType_NONE;
    NQ_AEGP_CHECK(GetSuites().ItemSuite6()->AEGP_GetItemType(mItemHandle, &type),
                  "GetSuites().ItemSuite6()->AEGP_GetItemType(mItemHandle, &type)");
    return type;
}

std::string Item::GetItemName() const {
    AEGP_MemHandle handle = nullptr;
    NQ_AEGP_CHECK(GetSuites().ItemSuite9()->AEGP_GetItemName(GetPluginId(), mItemHandle, &handle),
                  "GetSuites().ItemSuite9()->AEGP_GetItemName( GetPluginId(), mItemHandle, &handle)");
    return nq::ToUtf8(TakeHostText(mSuites, handle));
}

Item Item::GetItemParentFolder() const {
    AEGP_ItemH itemHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().ItemSuite6()->AEGP_GetItemParentFolder(mItemHandle, &itemHandle),
                  "GetSuites().ItemSuite6()->AEGP_GetItemParentFolder(mItemHandle, &itemHandle)");
    // The parent folder is wrapped with ownership 0.
    return Item(mSuites, 0, itemHandle);
}

ItemDimensions Item::GetItemDimensions() const {
    ItemDimensions d;
    NQ_AEGP_CHECK(GetSuites().ItemSuite6()->AEGP_GetItemDimensions(mItemHandle, &d.width, &d.height),
                  "GetSuites().ItemSuite6()->AEGP_GetItemDimensions( mItemHandle, &d.width, &d.height)");
    return d;
}

// The item's main footage is wrapped with ownership 0, so the Footage destructor does not dispose
// of it.
Footage Item::GetMainFootageFromItem() const {
    AEGP_FootageH footageHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().FootageSuite5()->AEGP_GetMainFootageFromItem(mItemHandle, &footageHandle),
                  "GetSuites().FootageSuite5()->AEGP_GetMainFootageFromItem( mItemHandle, &footageHandle)");
    return Footage(mSuites, 0, footageHandle);
}

Item Item::CreateNewFolder(const std::string& name) const {
    // The UTF-16 copy must outlive the host call, because the call reads it through the raw
    // pointer below. mItemHandle is the folder that will hold the new folder.
    const std::u16string u16Name = nq::ToUtf16(name);
    const auto* u16NamePtr = reinterpret_cast<const A_UTF16Char*>(u16Name.c_str());
    AEGP_ItemH itemHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().ItemSuite9()->AEGP_CreateNewFolder(u16NamePtr, mItemHandle, &itemHandle),
                  "GetSuites().ItemSuite9()->AEGP_CreateNewFolder( u16NamePtr, mItemHandle, &itemHandle)");
    return Item(mSuites, 0, itemHandle);
}

// If the host call fails, the check throws before the handle is cleared, so the footage keeps its
// ownership and its destructor still disposes of it.
Item Item::AddFootageToProject(Footage& footage) const {
    AEGP_ItemH itemHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().FootageSuite5()->AEGP_AddFootageToProject(footage.mFootageHandle, mItemHandle,
                                                                       &itemHandle),
                  "GetSuites().FootageSuite5()->AEGP_AddFootageToProject( footage.mFootageHandle, mItemHandle, "
                  "&itemHandle)");
    // The project owns the footage now.
    footage.mFootageHandle = nullptr;
    // With ownership 0 and a null handle, the Footage destructor returns early.
    footage.mOwned = 0;
    return Item(mSuites, 0, itemHandle);
}

// --- Project -----------------------------------------------------------------

Item Project::GetProjectRootFolder() const {
    AEGP_ItemH itemHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().ProjSuite6()->AEGP_GetProjectRootFolder(mProjectHandle, &itemHandle),
                  "GetSuites().ProjSuite6()->AEGP_GetProjectRootFolder(mProjectHandle, &itemHandle)");
    return Item(mSuites, 0, itemHandle);
}

// Walking the project means calling GetFirstProjItem once, then passing each result to
// GetNextProjItem.
Item Project::GetFirstProjItem() const {
    AEGP_ItemH itemHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().ItemSuite6()->AEGP_GetFirstProjItem(mProjectHandle, &itemHandle),
                  "GetSuites().ItemSuite6()->AEGP_GetFirstProjItem(mProjectHandle, &itemHandle)");
    return Item(mSuites, 0, itemHandle);
}

Item Project::GetNextProjItem(const Item& item) const {
    AEGP_ItemH itemHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().ItemSuite6()->AEGP_GetNextProjItem(mProjectHandle, item.mItemHandle, &itemHandle),
                  "GetSuites().ItemSuite6()->AEGP_GetNextProjItem( mProjectHandle, item.mItemHandle, &itemHandle)");
    return Item(mSuites, 0, itemHandle);
}

// --- Footage -----------------------------------------------------------------

Footage::~Footage() {
    if (mOwned == 0 || mFootageHandle == nullptr) {
        return;
    }
    ReportExceptionsAE([&] { GetSuites().FootageSuite5()->AEGP_DisposeFootage(mFootageHandle); });
}

Footage::Footage(Footage&& other) noexcept
    : mSuites(other.mSuites), mOwned(std::exchange(other.mOwned, 0)),
      mFootageHandle(std::exchange(other.mFootageHandle, nullptr)) {}

A_long Footage::GetFootageNumFiles() const {
    A_long numFiles = 0;
    A_long numFilesPerFrame = 0;
    NQ_AEGP_CHECK(GetSuites().FootageSuite5()->AEGP_GetFootageNumFiles(mFootageHandle, &numFiles, &numFilesPerFrame),
                  "GetSuites().FootageSuite5()->AEGP_GetFootageNumFiles( mFootageHandle, &numFiles, "
                  "&numFilesPerFrame)");
    return numFiles;
}

std::filesystem::path Footage::GetFootagePath(A_long frameNum, A_long fileIndex) const {
    AEGP_MemHandle handle = nullptr;
    NQ_AEGP_CHECK(GetSuites().FootageSuite5()->AEGP_GetFootagePath(mFootageHandle, frameNum, fileIndex, &handle),
                  "GetSuites().FootageSuite5()->AEGP_GetFootagePath( mFootageHandle, frameNum, fileIndex, &handle)");
    return std::filesystem::path(TakeHostText(mSuites, handle));
}

}  // namespace nq::AEGP
