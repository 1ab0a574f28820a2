#include <PluginBase/Parameters/FrameworkEditors.h>

#include <PluginBase/Exception.h>

#include <map>
#include <mutex>

namespace nq {

namespace {

struct Makers {
    std::mutex mutex;
    std::map<FrameworkEditor, FrameworkEditorMaker> makers;
    EmbeddedContentProviderMaker contentProvider;
};

Makers& GetMakers() {
    static Makers makers;
    return makers;
}

}  // namespace

const char* GetFrameworkEditorName(FrameworkEditor editor) {
    switch (editor) {
    case FrameworkEditor::Ramp: return "ramp";
    case FrameworkEditor::Gradient: return "gradient";
    case FrameworkEditor::GradientColorSpace: return "gradient with colour space";
    case FrameworkEditor::VectorPath2D: return "vector path";
    case FrameworkEditor::Image: return "image";
    }
    return "unknown";
}

void SetFrameworkEditorMaker(FrameworkEditor editor, FrameworkEditorMaker maker) {
    Makers& makers = GetMakers();
    std::lock_guard lock(makers.mutex);
    if (maker) {
        makers.makers[editor] = std::move(maker);
    } else {
        makers.makers.erase(editor);
    }
}

InteractPtr MakeFrameworkEditor(FrameworkEditor editor, const FrameworkEditorArgs& args) {
    FrameworkEditorMaker maker;
    {
        Makers& makers = GetMakers();
        std::lock_guard lock(makers.mutex);
        const auto found = makers.makers.find(editor);
        if (found != makers.makers.end()) {
            maker = found->second;
        }
    }
    if (!maker) {
        NQ_THROW("The {} editor of parameter {} is not built in", GetFrameworkEditorName(editor), args.index);
    }
    return maker(args);
}

void SetEmbeddedContentProviderMaker(EmbeddedContentProviderMaker maker) {
    Makers& makers = GetMakers();
    std::lock_guard lock(makers.mutex);
    makers.contentProvider = std::move(maker);
}

ParameterLogoSourcePtr MakeFrameworkContentProvider(const BinFileLoader* files) {
    EmbeddedContentProviderMaker maker;
    {
        Makers& makers = GetMakers();
        std::lock_guard lock(makers.mutex);
        maker = makers.contentProvider;
    }
    if (!maker) {
        return ParameterLogoSourcePtr(new PlaceholderLogoSource, [](ParameterLogoSource* source) { delete source; });
    }
    ParameterLogoSourcePtr made = maker(files);
    if (!made) {
        NQ_THROW("The maker of the embedded content provider made none");
    }
    return made;
}

}  // namespace nq
