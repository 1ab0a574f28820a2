/*
 * Keeps one process-wide table, guarded by a mutex, that maps each framework editor kind to the
 * maker that builds it. SetFrameworkEditorMaker installs a maker, or removes it when given an
 * empty one. MakeFrameworkEditor looks a maker up and calls it, so a kind's maker has to be set
 * before any editor of that kind is made.
 */
#include <PluginBase/Parameters/FrameworkEditors.h>

#include <PluginBase/Exception.h>

#include <map>
#include <mutex>

namespace nq {

namespace {

struct Makers {
    std::mutex mutex;
    std::map<FrameworkEditor, FrameworkEditorMaker> makers;
};

// A function-local static, so the table is built on first use, whichever of the two functions
// reaches it first.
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
            // The maker is copied out under the lock and called after the lock is released, so a
            // maker may itself call SetFrameworkEditorMaker without deadlocking, and replacing an
            // entry meanwhile does not touch the copy being run.
            maker = found->second;
        }
    }
    // An empty maker means none was set for this kind; the error names the kind and the parameter
    // index from args.
    if (!maker) {
        NQ_THROW("The {} editor of parameter {} is not built in", GetFrameworkEditorName(editor), args.index);
    }
    return maker(args);
}

}  // namespace nq
