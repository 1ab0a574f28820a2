#pragma once

// The host's project as plug-ins see it through the AEGP suites: one project
// with a root folder, items (folders, compositions, footage, solids) with
// names and sizes, compositions with layers (ids, order, source names,
// object types, flags, times, transform streams, cameras and lights, masks,
// effect instances) and property streams with values, names, dynamic flags
// and expression text. It also keeps what plug-ins borrow from the host -
// memory handles, stream and effect references, stream values, footage not
// yet in the project, checked-out mask paths - and reports any of it still
// live at teardown.
//
// A ProjectModel registers its suites with the live Host when made; the
// suite functions reach it through ProjectModel::Current(), so one model may
// live at a time. Every suite function is a named call of the host's call
// monitor: tests make any of them fail by name. Render threads reach it at
// once, as they reach the real host's project: every suite call holds the
// model's lock (Mutex) for its own short run, so concurrent renders still run
// concurrently and only their project queries take turns. Building the
// project (the Add... functions) is for between host calls.

#include <NqHost/Host.h>

#include <AE_GeneralPlug.h>
#include <AE_PathSuites.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nq::host {

class ScriptHost;

struct ProjectStream {
    std::string name;
    AEGP_StreamType type = AEGP_StreamType_OneD;
    AEGP_StreamVal2 value{};
    AEGP_DynStreamFlags flags = 0;
    std::string expression;  // UTF-8
    bool expressionEnabled = false;
    // The value the stream's expression gives, when it has one; read when a
    // value after expressions is asked for.
    std::optional<AEGP_StreamVal2> expressionValue;
};

struct ProjectEffect {
    std::vector<ProjectStream> params;  // by host parameter index
};

struct MaskVertex {
    double x = 0.0, y = 0.0;
    double inX = 0.0, inY = 0.0;    // in tangent, relative to the vertex
    double outX = 0.0, outY = 0.0;  // out tangent, relative to the vertex
};

struct ProjectMask {
    PF_PathID id = 0;
    bool open = false;
    std::vector<MaskVertex> vertices;
};

struct ProjectItem;

struct ProjectLayer {
    AEGP_LayerIDVal id = 0;
    std::string name;  // the layer's own name; empty: the source's name is shown
    ProjectItem* source = nullptr;
    std::string sourceName;  // for layers without a source item (nulls, cameras, lights)
    AEGP_ObjectType objectType = AEGP_ObjectType_AV;
    AEGP_LayerFlags flags = AEGP_LayerFlag_VIDEO_ACTIVE;
    A_Time inPoint{0, 1};
    A_Time duration{10, 1};
    AEGP_LightType lightType = AEGP_LightType_NONE;
    AEGP_CameraType cameraType = AEGP_CameraType_NONE;
    std::map<AEGP_LayerStream, AEGP_StreamVal2> streams;
    // Values after expressions, where a stream has an expression.
    std::map<AEGP_LayerStream, AEGP_StreamVal2> expressionValues;
    std::vector<ProjectMask> masks;
    std::vector<std::unique_ptr<ProjectEffect>> effects;
    struct ProjectComp* comp = nullptr;
};

struct ProjectComp {
    std::vector<std::unique_ptr<ProjectLayer>> layers;  // index 0 is the top layer
    ProjectItem* item = nullptr;
};

struct ProjectFootage {
    std::u16string path;  // empty for footage that is no file
    A_long numFiles = 1;
};

struct ProjectItem {
    AEGP_ItemType type = AEGP_ItemType_NONE;
    std::string name;
    A_long width = 0;
    A_long height = 0;
    ProjectItem* parent = nullptr;
    std::unique_ptr<ProjectComp> comp;        // compositions
    std::unique_ptr<ProjectFootage> footage;  // footage items
};

struct UndoGroup {
    std::string name;
    bool closed = false;
};

class ProjectModel {
public:
    explicit ProjectModel(Host& host);
    ~ProjectModel();
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    // The live model; nullptr when there is none.
    static ProjectModel* Current();

    // --- Building the project --------------------------------------------------
    ProjectItem& Root() { return *mRoot; }
    ProjectItem& AddFolder(const std::string& name, ProjectItem* parent = nullptr);
    ProjectItem& AddComp(const std::string& name, A_long width, A_long height, ProjectItem* parent = nullptr);
    ProjectItem& AddFootageItem(const std::string& name, const std::u16string& path, A_long width, A_long height,
                                ProjectItem* parent = nullptr);
    // A layer at the bottom of the composition; its source is `source` (may
    // be null, then `sourceName` names it).
    ProjectLayer& AddLayer(ProjectItem& comp, ProjectItem* source, const std::string& sourceName = {});
    ProjectLayer& AddCamera(ProjectItem& comp, const std::string& name, AEGP_CameraType type);
    ProjectLayer& AddLight(ProjectItem& comp, const std::string& name, AEGP_LightType type);
    // A mask of `layer` with a new path id; segments join the vertices in
    // order, and the last to the first unless the mask is open.
    ProjectMask& AddMask(ProjectLayer& layer, bool open, std::vector<MaskVertex> vertices);
    // An effect instance on `layer` reached through `effectRef` (the
    // in_data effect reference of its calls), with `numParams` streams.
    ProjectEffect& AttachEffect(PF_ProgPtr effectRef, ProjectLayer& layer, int numParams);
    // Deletes a layer from its composition, as a user deleting it between
    // host calls. std::logic_error when the layer carries effect instances or
    // a plug-in still holds one of its streams.
    void RemoveLayer(ProjectLayer& layer);

    // Items in project order (depth first from the root, the root excluded).
    std::vector<ProjectItem*> Items() const;
    ProjectItem* FindItem(const std::string& name) const;
    ProjectEffect* FindEffect(PF_ProgPtr effectRef) const;
    ProjectLayer* FindEffectLayer(PF_ProgPtr effectRef) const;

    // The AEGP id of a plug-in registering under `name` (1, 2, ... in order).
    AEGP_PluginID RegisterPlugin(std::string name) {
        mRegisteredPlugins.push_back(std::move(name));
        return static_cast<AEGP_PluginID>(mRegisteredPlugins.size());
    }
    const std::vector<std::string>& RegisteredPlugins() const { return mRegisteredPlugins; }
    // The plug-in ids that calls asking for an effect reference carried.
    const std::vector<AEGP_PluginID>& EffectRequestIds() const { return mEffectRequestIds; }
    void NoteEffectRequest(AEGP_PluginID id) { mEffectRequestIds.push_back(id); }

    // --- Host state -------------------------------------------------------------
    const std::vector<UndoGroup>& UndoGroups() const { return mUndoGroups; }
    int OpenUndoGroups() const { return mOpenUndoGroups; }
    ScriptHost& Scripts() { return *mScripts; }
    // Colour picker answers, in order; none queued: the user cancels.
    void QueueColorPick(const PF_PixelFloat& color) { mColorPicks.push_back(color); }
    std::vector<std::string> ColorPickerTitles() const { return mColorPickerTitles; }

    // Borrowed things still live, described for a teardown report.
    std::vector<std::string> Problems() const;
    int64_t LiveMemHandles() const { return static_cast<int64_t>(mMemHandles.size()); }
    int64_t LiveFootage() const { return static_cast<int64_t>(mFreeFootage.size()); }
    int64_t LivePathCheckouts() const { return static_cast<int64_t>(mCheckouts.size()); }
    // Footage disposals and path check-ins so far (each must happen once).
    int64_t FootageDisposals() const { return mFootageDisposals; }
    int64_t PathCheckins() const { return mPathCheckins; }

    // --- Used by the suite functions ----------------------------------------------
    // Held by every suite call. Recursive: a suite call that runs a script
    // may reach other suite calls on its own thread.
    std::recursive_mutex& Mutex() const { return mMutex; }

    struct StreamRef {
        ProjectStream* stream = nullptr;  // an effect parameter
        ProjectLayer* layer = nullptr;    // or a layer stream
        AEGP_LayerStream layerStream = 0;
    };
    struct EffectRef {
        PF_ProgPtr effectRef = nullptr;
    };
    struct MemBlock {
        std::vector<uint8_t> bytes;
        uint8_t empty = 0;
        int locks = 0;
    };
    struct PathCheckout {
        ProjectLayer* layer = nullptr;
        PF_PathID id = 0;
        const ProjectMask* mask = nullptr;
    };
    struct SegmentPrep {
        A_long frequency = 0;
        std::vector<double> lengths;  // cumulative arc length at each sample
        std::vector<std::array<double, 2>> points;
    };

    AEGP_MemHandle NewMemHandle(const void* data, size_t size);
    AEGP_MemHandle NewTextHandle(const std::u16string& text);  // zero-terminated
    MemBlock* FindMemHandle(AEGP_MemHandle handle);
    void FreeMemHandle(AEGP_MemHandle handle);

    AEGP_StreamRefH NewStreamRef(const StreamRef& ref);
    StreamRef* FindStreamRef(AEGP_StreamRefH handle);
    void DisposeStreamRef(AEGP_StreamRefH handle);
    // Values handed out with a stream handle, disposed of one by one.
    void NoteStreamValue(AEGP_StreamRefH handle) { ++mLiveStreamValues[handle]; }
    bool DisposeStreamValue(AEGP_StreamRefH handle);

    AEGP_EffectRefH NewEffectRef(PF_ProgPtr effectRef);
    EffectRef* FindEffectRef(AEGP_EffectRefH handle);
    void DisposeEffectRef(AEGP_EffectRefH handle);

    AEGP_FootageH NewFreeFootage(std::u16string path);
    ProjectFootage* FindFootage(AEGP_FootageH handle) const;
    bool IsFreeFootage(AEGP_FootageH handle) const { return mFreeFootage.contains(handle); }
    // Moves free footage into the project as an item of `folder`.
    ProjectItem& AdoptFootage(AEGP_FootageH handle, ProjectItem& folder);
    void DisposeFreeFootage(AEGP_FootageH handle);

    PF_PathOutlinePtr Checkout(ProjectLayer& layer, const ProjectMask& mask);
    PathCheckout* FindCheckout(PF_PathOutlinePtr outline);
    bool Checkin(PF_PathOutlinePtr outline, PF_PathID id);
    PF_PathSegPrepPtr NewSegmentPrep(std::unique_ptr<SegmentPrep> prep);
    SegmentPrep* FindSegmentPrep(PF_PathSegPrepPtr prep);
    bool DisposeSegmentPrep(PF_PathSegPrepPtr prep);

    // A plug-in handed back something the host did not give, or gave back
    // twice; recorded for the teardown report.
    void NoteMisuse(std::string what) { mMisuse.push_back(std::move(what)); }

    void StartUndoGroup(std::string name);
    bool EndUndoGroup();
    std::optional<PF_PixelFloat> NextColorPick(const char* title);

    // Layers of a composition in order; index of a layer.
    static A_long IndexOf(const ProjectLayer& layer);
    AEGP_LayerIDVal NextLayerId() { return mNextLayerId++; }
    ProjectLayer& InsertLayer(ProjectComp& comp, std::unique_ptr<ProjectLayer> layer);

private:
    void CollectItems(const ProjectItem& folder, std::vector<ProjectItem*>& items) const;

    Host& mHost;
    mutable std::recursive_mutex mMutex;
    std::unique_ptr<ProjectItem> mRoot;
    std::vector<std::unique_ptr<ProjectItem>> mItems;  // every item but the root
    std::map<PF_ProgPtr, std::pair<ProjectLayer*, ProjectEffect*>> mEffects;
    AEGP_LayerIDVal mNextLayerId = 1;
    PF_PathID mNextMaskId = 1;

    std::map<AEGP_MemHandle, std::unique_ptr<MemBlock>> mMemHandles;
    std::map<AEGP_StreamRefH, std::unique_ptr<StreamRef>> mStreamRefs;
    std::map<AEGP_StreamRefH, int64_t> mLiveStreamValues;
    std::map<AEGP_EffectRefH, std::unique_ptr<EffectRef>> mEffectRefs;
    std::map<AEGP_FootageH, std::unique_ptr<ProjectFootage>> mFreeFootage;
    std::map<PF_PathOutlinePtr, std::unique_ptr<PathCheckout>> mCheckouts;
    std::map<PF_PathSegPrepPtr, std::unique_ptr<SegmentPrep>> mSegmentPreps;
    int64_t mFootageDisposals = 0;
    int64_t mPathCheckins = 0;
    std::vector<std::string> mMisuse;

    std::vector<std::string> mRegisteredPlugins;
    std::vector<AEGP_PluginID> mEffectRequestIds;
    std::vector<UndoGroup> mUndoGroups;
    int mOpenUndoGroups = 0;
    std::deque<PF_PixelFloat> mColorPicks;
    std::vector<std::string> mColorPickerTitles;
    std::unique_ptr<ScriptHost> mScripts;

};

}  // namespace nq::host
