/*
 * Sets up and owns the plug-in's shared services: the text and binary file loaders, persistent
 * JSON data, an optional parameters manager and one or two renders. InitCommon creates them in
 * dependency order, wiring the loaders, the host file dialog and the script-preparation hook into
 * the manager before it makes the main render. GetRender later hands out either that render or a
 * Vulkan render made on first use. Every render comes from MakeRender, which uses a process-wide
 * factory installed by SetRenderFactory when one is set and render::Create otherwise.
 */
#include <PluginBase/PluginBaseCommon.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/OpenFileDialog.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/Custom/OverlayComponentsManager.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Render/Render.h>

namespace nq {

namespace {

// One factory slot for the whole process, empty until SetRenderFactory fills it; being a
// function-local static, it is constructed on first use.
PluginBaseCommon::RenderFactory& RenderFactoryOverride() {
    static PluginBaseCommon::RenderFactory factory;
    return factory;
}

template <typename T, typename... Args>
Owner<T> MakeOwner(Args&&... args) {
    // Owner takes the deleter alongside the pointer, so each owned object is destroyed with
    // delete.
    return Owner<T>(new T(std::forward<Args>(args)...), [](T* object) { delete object; });
}

// The host's file-open dialog, behind the open buttons of file-path
// parameters.
void OpenHostFileDialog(const std::string& caption, const std::vector<FileDialogFilter>& filters,
                        const std::function<void(const std::u16string& path)>& onChosen) {
    // Converts the manager's filters to the dialog's own filter type, keeping captions, extensions
    // and their order.
    std::vector<OpenFileDialogFilter> dialogFilters;
    dialogFilters.reserve(filters.size());
    for (const FileDialogFilter& filter : filters) {
        dialogFilters.push_back({filter.mCaption, filter.mExtensions});
    }
    // The chosen path is handed on as UTF-16 text, the form the manager's callback takes.
    OpenFileDialog(caption, dialogFilters,
                   [&onChosen](const std::filesystem::path& chosen) { onChosen(chosen.u16string()); });
}

}  // namespace

void PluginBaseCommon::SetRenderFactory(RenderFactory factory) {
    // Affects only renders made afterwards, including a second render that GetRender makes later;
    // an empty factory restores render::Create.
    RenderFactoryOverride() = std::move(factory);
}

// Only the render type is set here; InitCommon reads mVulkanArgument and mRenderMode as they stand
// when it runs.
PluginBaseCommon::PluginBaseCommon() : mRenderType(render::kBuildRenderType) {}

PluginBaseCommon::~PluginBaseCommon() {
    ReleaseMembers();
}

void PluginBaseCommon::ReleaseMembers() noexcept {
    mComputeCache.reset();
    mSecondRender.reset();
    mRender.reset();
    mPersistentJsonData.reset();
    mTextFileLoader.reset();
    mParametersManager.reset();
    mBinFileLoader.reset();
}

// Unlike ReleaseMembers, keeps the compute cache and the binary file loader; those go when the
// object is destroyed.
void PluginBaseCommon::Shutdown() {
    mSecondRender.reset();
    mRender.reset();
    mPersistentJsonData.reset();
    mTextFileLoader.reset();
    mParametersManager.reset();
}

HostEditor PluginBaseCommon::GetHostEditor() const {
    // Returns the enumerator with value zero.
    return static_cast<HostEditor>(0);
}

std::string PluginBaseCommon::GetRenderDevicesDescription() const {
    // Null until InitCommon has run, and null again after Shutdown.
    if (!mRender) {
        NQ_THROW("The render does not exist: global setup has not made it");
    }
    return mRender->GetDevicesDescription();
}

Owner<ParametersManagerBase> PluginBaseCommon::CreateParametersManager() {
    // Empty by default, in which case InitCommon wires no manager and skips overlays and the
    // script hook.
    return {};
}

render::UniquePtr<render::Render> PluginBaseCommon::MakeRender(int32_t type, int32_t vulkanArgument, int32_t mode) {
    const RenderFactory& factory = RenderFactoryOverride();
    render::UniquePtr<render::Render> made =
        factory ? factory(type, vulkanArgument, mode) : render::Render::Create(type, vulkanArgument, mode);
    if (!made) {
        NQ_THROW("The render factory made no render of type {}", type);
    }
    // Every render gets the descriptor heap sizes from the current render settings, whichever path
    // made it.
    made->mDescriptorHeapSizes = GetRenderSettings().mDescriptorHeapSizes;
    return made;
}

void PluginBaseCommon::InitCommon(const PersistentJsonData::ErrorReporter& reportError) {
    // The loaders and persistent data come first because the manager is handed pointers to them
    // below.
    mTextFileLoader = MakeOwner<TextFileLoader>();
    mBinFileLoader = MakeOwner<BinFileLoader>();
    mPersistentJsonData = MakeOwner<PersistentJsonData>(reportError);
    mParametersManager = CreateParametersManager();
    if (mParametersManager) {
        // The manager's packer reads its scripts from the text-file registry
        // and its logo from the binary one; the registries outlive it.
        mParametersManager->SetTextFileLoader(mTextFileLoader.get());
        mParametersManager->SetFileDialog(OpenHostFileDialog);
        mParametersManager->Init(GetHostEditor(), GetParametersManagerInitFlag(), mBinFileLoader.get());
        // Overlay components are added only when they are not skipped and are also wanted.
        if (!SkipOverlayComponents() && UseOverlayComponents()) {
            mParametersManager->AddOverlayInteractFactory(MakeOverlayComponentsFactory(*mParametersManager));
        }
        // The hook captures this, so the manager must be released no later than the plug-in, as
        // ReleaseMembers does in the destructor.
        mParametersManager->GetPacker().SetPrepareScript(
            [this](JSContext& context, ParameterCurrentValueGetter& getter) { PrepareParameterScript(context, getter); });
    }
    // Made last, so if it throws, the file services and manager are already set up.
    mRender = MakeRender(mRenderType, mVulkanArgument, mRenderMode);
}

render::Render& PluginBaseCommon::GetRender() {
    // Any second render type other than Vulkan means the main render is returned directly, without
    // locking.
    if (mSecondRenderType != render::kRenderTypeVulkan) {
        if (!mRender) {
            NQ_THROW("The render does not exist: global setup has not made it");
        }
        return *mRender;
    }
    // The mutex makes the lazy creation happen once even when several threads ask at the same
    // time; the Vulkan render always uses mode 0.
    std::lock_guard lock(mMutex);
    if (!mSecondRender) {
        mSecondRender = MakeRender(render::kRenderTypeVulkan, mVulkanArgument, 0);
    }
    return *mSecondRender;
}

}  // namespace nq
