/*
 * Models a project in memory: a root folder, a flat list of owned items linked by parent pointers,
 * layers owned by their compositions, and effects looked up by their PF_ProgPtr. Only one model
 * can exist at a time, and suite callbacks reach it through Current(). Every opaque handle it
 * gives out is the address of an object it owns in a map keyed by that handle. Creating a handle
 * adds an entry and disposing of it erases the entry. Problems() then reports each kind of entry
 * still outstanding, together with recorded misuse and undo groups left open.
 */
#include <NqHost/ProjectModel.h>

#include <NqHost/ScriptHost.h>

#include "ProjectSuitesImpl.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace nq::host {

namespace {

// Set only by the constructor's compare-exchange and cleared by the destructor; Current() reads it
// so suite callbacks can find the live model.
std::atomic<ProjectModel*> gCurrent{nullptr};

// Starts from a value-initialised value and sets only the three_d member.
AEGP_StreamVal2 Three(double x, double y, double z) {
    AEGP_StreamVal2 value{};
    value.three_d = {x, y, z};
    return value;
}

AEGP_StreamVal2 One(double v) {
    AEGP_StreamVal2 value{};
    value.one_d = v;
    return value;
}

AEGP_StreamVal2 Color(double r, double g, double b, double a) {
    AEGP_StreamVal2 value{};
    // The colour is stored alpha first; for example Color(1, 0, 0, 1) is stored as {1, 1, 0, 0}.
    value.color = {a, r, g, b};
    return value;
}

// Overwrites any transform streams already on the layer: anchor and position lie in the z = 0
// plane, scale is 100 percent on every axis, all rotations are zero and opacity is 100.
void AddTransformStreams(ProjectLayer& layer, double anchorX, double anchorY, double posX, double posY) {
    layer.streams[AEGP_LayerStream_ANCHORPOINT] = Three(anchorX, anchorY, 0.0);
    layer.streams[AEGP_LayerStream_POSITION] = Three(posX, posY, 0.0);
    layer.streams[AEGP_LayerStream_SCALE] = Three(100.0, 100.0, 100.0);
    layer.streams[AEGP_LayerStream_ROTATION] = One(0.0);
    layer.streams[AEGP_LayerStream_ROTATE_X] = One(0.0);
    layer.streams[AEGP_LayerStream_ROTATE_Y] = One(0.0);
    layer.streams[AEGP_LayerStream_ORIENTATION] = Three(0.0, 0.0, 0.0);
    layer.streams[AEGP_LayerStream_OPACITY] = One(100.0);
}

}  // namespace

ProjectModel::ProjectModel(Host& host) : mHost(host), mRoot(std::make_unique<ProjectItem>()), mScripts(std::make_unique<ScriptHost>()) {
    ProjectModel* expected = nullptr;
    // The exchange succeeds only while no model is registered. When the constructor throws, the
    // destructor does not run, so gCurrent keeps pointing at the model that is already live.
    if (!gCurrent.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one nq::host::ProjectModel may exist at a time");
    }
    // The root is held apart from mItems, so Items() and FindItem never return it.
    mRoot->type = AEGP_ItemType_FOLDER;
    mRoot->name = "Root";
    // Runs after gCurrent is set, so any callback that registration triggers already sees this
    // model.
    RegisterProjectSuites(mHost.Suites());
}

ProjectModel::~ProjectModel() {
    // Cleared without checking, which is correct only because at most one model can have been
    // registered.
    gCurrent = nullptr;
}

ProjectModel* ProjectModel::Current() {
    return gCurrent.load();
}

// --- Building ------------------------------------------------------------------

ProjectItem& ProjectModel::AddFolder(const std::string& name, ProjectItem* parent) {
    auto item = std::make_unique<ProjectItem>();
    item->type = AEGP_ItemType_FOLDER;
    item->name = name;
    // A null parent puts the item in the root. The returned reference stays valid as mItems grows,
    // because only the unique_ptrs move.
    item->parent = parent != nullptr ? parent : mRoot.get();
    mItems.push_back(std::move(item));
    return *mItems.back();
}

ProjectItem& ProjectModel::AddComp(const std::string& name, A_long width, A_long height, ProjectItem* parent) {
    auto item = std::make_unique<ProjectItem>();
    item->type = AEGP_ItemType_COMP;
    item->name = name;
    item->width = width;
    item->height = height;
    item->parent = parent != nullptr ? parent : mRoot.get();
    item->comp = std::make_unique<ProjectComp>();
    // Back-pointer from the composition to the item that owns it.
    item->comp->item = item.get();
    mItems.push_back(std::move(item));
    return *mItems.back();
}

ProjectItem& ProjectModel::AddFootageItem(const std::string& name, const std::u16string& path, A_long width,
                                          A_long height, ProjectItem* parent) {
    auto item = std::make_unique<ProjectItem>();
    item->type = AEGP_ItemType_FOOTAGE;
    item->name = name;
    item->width = width;
    item->height = height;
    item->parent = parent != nullptr ? parent : mRoot.get();
    item->footage = std::make_unique<ProjectFootage>();
    item->footage->path = path;
    mItems.push_back(std::move(item));
    return *mItems.back();
}

ProjectLayer& ProjectModel::InsertLayer(ProjectComp& comp, std::unique_ptr<ProjectLayer> layer) {
    layer->comp = &comp;
    // Each layer gets a fresh id from NextLayerId and is appended to the end of the layer list.
    layer->id = NextLayerId();
    comp.layers.push_back(std::move(layer));
    return *comp.layers.back();
}

ProjectLayer& ProjectModel::AddLayer(ProjectItem& comp, ProjectItem* source, const std::string& sourceName) {
    if (!comp.comp) {
        throw std::logic_error("AddLayer: the item is no composition");
    }
    auto layer = std::make_unique<ProjectLayer>();
    layer->source = source;
    layer->sourceName = sourceName;
    // The anchor centres on the source's size, or on the comp's own size when there is no source.
    // Position centres in the comp. For example, a 200x100 source in a 1920x1080 comp gives anchor
    // (100, 50, 0) and position (960, 540, 0).
    const double width = source != nullptr ? source->width : comp.width;
    const double height = source != nullptr ? source->height : comp.height;
    AddTransformStreams(*layer, width / 2.0, height / 2.0, comp.width / 2.0, comp.height / 2.0);
    return InsertLayer(*comp.comp, std::move(layer));
}

ProjectLayer& ProjectModel::AddCamera(ProjectItem& comp, const std::string& name, AEGP_CameraType type) {
    ProjectLayer& layer = AddLayer(comp, nullptr, name);
    layer.objectType = AEGP_ObjectType_CAMERA;
    layer.cameraType = type;
    // Overrides the centred defaults from AddLayer. For a 1920-wide comp the camera sits at (960,
    // 540, -1920), and both zoom and focus distance are 1920.
    layer.streams[AEGP_LayerStream_ANCHORPOINT] = Three(0.0, 0.0, 0.0);
    layer.streams[AEGP_LayerStream_POSITION] = Three(comp.width / 2.0, comp.height / 2.0, -comp.width);
    layer.streams[AEGP_LayerStream_ZOOM] = One(comp.width);
    layer.streams[AEGP_LayerStream_DEPTH_OF_FIELD] = One(0.0);
    layer.streams[AEGP_LayerStream_FOCUS_DISTANCE] = One(comp.width);
    layer.streams[AEGP_LayerStream_APERTURE] = One(25.0);
    layer.streams[AEGP_LayerStream_BLUR_LEVEL] = One(100.0);
    return layer;
}

ProjectLayer& ProjectModel::AddLight(ProjectItem& comp, const std::string& name, AEGP_LightType type) {
    ProjectLayer& layer = AddLayer(comp, nullptr, name);
    layer.objectType = AEGP_ObjectType_LIGHT;
    layer.lightType = type;
    // For a 1920x1080 comp the light is anchored at (960, 540, 0) and placed half a width back, at
    // (960, 540, -960).
    layer.streams[AEGP_LayerStream_ANCHORPOINT] = Three(comp.width / 2.0, comp.height / 2.0, 0.0);
    layer.streams[AEGP_LayerStream_POSITION] = Three(comp.width / 2.0, comp.height / 2.0, -comp.width / 2.0);
    layer.streams[AEGP_LayerStream_INTENSITY] = One(100.0);
    layer.streams[AEGP_LayerStream_COLOR] = Color(1.0, 1.0, 1.0, 1.0);
    layer.streams[AEGP_LayerStream_CONE_ANGLE] = One(90.0);
    layer.streams[AEGP_LayerStream_CONE_FEATHER] = One(50.0);
    layer.streams[AEGP_LayerStream_LIGHT_FALLOFF_TYPE] = One(1.0);
    layer.streams[AEGP_LayerStream_LIGHT_FALLOFF_START] = One(0.0);
    layer.streams[AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE] = One(500.0);
    return layer;
}

ProjectMask& ProjectModel::AddMask(ProjectLayer& layer, bool open, std::vector<MaskVertex> vertices) {
    ProjectMask& mask = layer.masks.emplace_back();
    // Mask ids come from a counter shared by the whole model, so ids are unique across layers.
    mask.id = mNextMaskId++;
    mask.open = open;
    mask.vertices = std::move(vertices);
    return mask;
}

ProjectEffect& ProjectModel::AttachEffect(PF_ProgPtr effectRef, ProjectLayer& layer, int numParams) {
    auto effect = std::make_unique<ProjectEffect>();
    effect->params.resize(static_cast<std::size_t>(numParams));
    for (int i = 0; i < numParams; ++i) {
        // Parameters get the placeholder names "Param 0" to "Param n-1".
        effect->params[static_cast<std::size_t>(i)].name = fmt::format("Param {}", i);
    }
    ProjectEffect* raw = effect.get();
    layer.effects.push_back(std::move(effect));
    // A repeated effectRef replaces the mapping, but the earlier effect stays on its layer.
    mEffects[effectRef] = {&layer, raw};
    return *raw;
}

// Walks depth first: each child is followed at once by its own descendants, and siblings keep
// their order in mItems. Every folder rescans all of mItems.
void ProjectModel::CollectItems(const ProjectItem& folder, std::vector<ProjectItem*>& items) const {
    for (const auto& item : mItems) {
        if (item->parent == &folder) {
            items.push_back(item.get());
            if (item->type == AEGP_ItemType_FOLDER) {
                CollectItems(*item, items);
            }
        }
    }
}

std::vector<ProjectItem*> ProjectModel::Items() const {
    std::vector<ProjectItem*> items;
    CollectItems(*mRoot, items);
    return items;
}

ProjectItem* ProjectModel::FindItem(const std::string& name) const {
    // Searches every item regardless of folder and returns the earliest one added with that name.
    for (const auto& item : mItems) {
        if (item->name == name) {
            return item.get();
        }
    }
    return nullptr;
}

ProjectEffect* ProjectModel::FindEffect(PF_ProgPtr effectRef) const {
    const auto it = mEffects.find(effectRef);
    return it == mEffects.end() ? nullptr : it->second.second;
}

ProjectLayer* ProjectModel::FindEffectLayer(PF_ProgPtr effectRef) const {
    const auto it = mEffects.find(effectRef);
    return it == mEffects.end() ? nullptr : it->second.first;
}

void ProjectModel::RemoveLayer(ProjectLayer& layer) {
    // Refuses while effects or held stream refs point at the layer, because erasing destroys it
    // and would leave those pointers dangling.
    if (!layer.effects.empty()) {
        throw std::logic_error("RemoveLayer: the layer carries effect instances");
    }
    for (const auto& [handle, ref] : mStreamRefs) {
        if (ref->layer == &layer) {
            throw std::logic_error("RemoveLayer: a stream of the layer is still held");
        }
    }
    auto& layers = layer.comp->layers;
    layers.erase(layers.begin() + IndexOf(layer));
}

// Matches by address and returns -1 when the layer is not in its comp's list.
A_long ProjectModel::IndexOf(const ProjectLayer& layer) {
    const auto& layers = layer.comp->layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].get() == &layer) {
            return static_cast<A_long>(i);
        }
    }
    return -1;
}

// --- Borrowed things -----------------------------------------------------------

std::vector<std::string> ProjectModel::Problems() const {
    // Starts from the misuse messages recorded so far and adds one line per kind of outstanding
    // resource. For example, two unfreed memory handles add "2 AEGP memory handles not freed".
    std::vector<std::string> problems = mMisuse;
    if (!mMemHandles.empty()) {
        problems.push_back(fmt::format("{} AEGP memory handles not freed", mMemHandles.size()));
    }
    if (!mStreamRefs.empty()) {
        problems.push_back(fmt::format("{} streams not disposed of", mStreamRefs.size()));
    }
    int64_t values = 0;
    // Live stream values are counted per stream ref and summed here.
    for (const auto& [handle, count] : mLiveStreamValues) {
        values += count;
    }
    if (values != 0) {
        problems.push_back(fmt::format("{} stream values not disposed of", values));
    }
    if (!mEffectRefs.empty()) {
        problems.push_back(fmt::format("{} effect references not disposed of", mEffectRefs.size()));
    }
    if (!mFreeFootage.empty()) {
        problems.push_back(fmt::format("{} footage not disposed of or added", mFreeFootage.size()));
    }
    if (!mCheckouts.empty()) {
        problems.push_back(fmt::format("{} mask paths not checked in", mCheckouts.size()));
    }
    if (!mSegmentPreps.empty()) {
        problems.push_back(fmt::format("{} segment preparations not cleaned up", mSegmentPreps.size()));
    }
    if (mOpenUndoGroups != 0) {
        problems.push_back(fmt::format("{} undo groups left open", mOpenUndoGroups));
    }
    return problems;
}

AEGP_MemHandle ProjectModel::NewMemHandle(const void* data, size_t size) {
    auto block = std::make_unique<MemBlock>();
    block->bytes.resize(size);
    // With null data or a size of zero, the block keeps its zero-filled bytes of the requested
    // size.
    if (size > 0 && data != nullptr) {
        std::copy_n(static_cast<const uint8_t*>(data), size, block->bytes.begin());
    }
    auto handle = reinterpret_cast<AEGP_MemHandle>(block.get());
    mMemHandles[handle] = std::move(block);
    return handle;
}

AEGP_MemHandle ProjectModel::NewTextHandle(const std::u16string& text) {
    // The size includes the terminating zero; for example u"ab" gives a 6-byte block.
    return NewMemHandle(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

ProjectModel::MemBlock* ProjectModel::FindMemHandle(AEGP_MemHandle handle) {
    const auto it = mMemHandles.find(handle);
    return it == mMemHandles.end() ? nullptr : it->second.get();
}

void ProjectModel::FreeMemHandle(AEGP_MemHandle handle) {
    // Erasing an unknown handle does nothing.
    mMemHandles.erase(handle);
}

AEGP_StreamRefH ProjectModel::NewStreamRef(const StreamRef& ref) {
    auto owned = std::make_unique<StreamRef>(ref);
    auto handle = reinterpret_cast<AEGP_StreamRefH>(owned.get());
    mStreamRefs[handle] = std::move(owned);
    return handle;
}

ProjectModel::StreamRef* ProjectModel::FindStreamRef(AEGP_StreamRefH handle) {
    const auto it = mStreamRefs.find(handle);
    return it == mStreamRefs.end() ? nullptr : it->second.get();
}

void ProjectModel::DisposeStreamRef(AEGP_StreamRefH handle) {
    mStreamRefs.erase(handle);
}

bool ProjectModel::DisposeStreamValue(AEGP_StreamRefH handle) {
    const auto it = mLiveStreamValues.find(handle);
    // Returns false when the stream ref has no outstanding values. The entry is removed once its
    // count reaches zero, so Problems() only sums live counts.
    if (it == mLiveStreamValues.end() || it->second == 0) {
        return false;
    }
    if (--it->second == 0) {
        mLiveStreamValues.erase(it);
    }
    return true;
}

AEGP_EffectRefH ProjectModel::NewEffectRef(PF_ProgPtr effectRef) {
    auto owned = std::make_unique<EffectRef>(EffectRef{effectRef});
    auto handle = reinterpret_cast<AEGP_EffectRefH>(owned.get());
    mEffectRefs[handle] = std::move(owned);
    return handle;
}

ProjectModel::EffectRef* ProjectModel::FindEffectRef(AEGP_EffectRefH handle) {
    const auto it = mEffectRefs.find(handle);
    return it == mEffectRefs.end() ? nullptr : it->second.get();
}

void ProjectModel::DisposeEffectRef(AEGP_EffectRefH handle) {
    mEffectRefs.erase(handle);
}

// The footage stays free, owned by mFreeFootage, until AdoptFootage moves it into an item or
// DisposeFreeFootage destroys it.
AEGP_FootageH ProjectModel::NewFreeFootage(std::u16string path) {
    auto footage = std::make_unique<ProjectFootage>();
    footage->path = std::move(path);
    auto handle = reinterpret_cast<AEGP_FootageH>(footage.get());
    mFreeFootage[handle] = std::move(footage);
    return handle;
}

ProjectFootage* ProjectModel::FindFootage(AEGP_FootageH handle) const {
    const auto it = mFreeFootage.find(handle);
    // Free footage is checked first, then footage already owned by items. The handle stays valid
    // after adoption because the object is moved, not copied.
    if (it != mFreeFootage.end()) {
        return it->second.get();
    }
    for (const auto& item : mItems) {
        if (item->footage && reinterpret_cast<AEGP_FootageH>(item->footage.get()) == handle) {
            return item->footage.get();
        }
    }
    return nullptr;
}

ProjectItem& ProjectModel::AdoptFootage(AEGP_FootageH handle, ProjectItem& folder) {
    // at() throws std::out_of_range when the handle is not free footage.
    std::unique_ptr<ProjectFootage> footage = std::move(mFreeFootage.at(handle));
    mFreeFootage.erase(handle);
    auto item = std::make_unique<ProjectItem>();
    item->type = AEGP_ItemType_FOOTAGE;
    const std::u16string& path = footage->path;
    // The name is the text after the last '/'; any code unit at or above 0x80 becomes '?'. For
    // example, u"/a/é.png" gives "?.png".
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string file = slash == std::u16string::npos ? path : path.substr(slash + 1);
    item->name.reserve(file.size());
    for (const char16_t c : file) {
        item->name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    // Adopted footage always gets a fixed size of 100x100.
    item->width = 100;
    item->height = 100;
    item->parent = &folder;
    item->footage = std::move(footage);
    mItems.push_back(std::move(item));
    return *mItems.back();
}

void ProjectModel::DisposeFreeFootage(AEGP_FootageH handle) {
    mFreeFootage.erase(handle);
    // The counter goes up even when the handle was not free footage.
    ++mFootageDisposals;
}

PF_PathOutlinePtr ProjectModel::Checkout(ProjectLayer& layer, const ProjectMask& mask) {
    // The outline handle is the address of the checkout record, which keeps the layer, the mask id
    // and a pointer to the mask.
    auto checkout = std::make_unique<PathCheckout>(PathCheckout{&layer, mask.id, &mask});
    auto outline = reinterpret_cast<PF_PathOutlinePtr>(checkout.get());
    mCheckouts[outline] = std::move(checkout);
    return outline;
}

ProjectModel::PathCheckout* ProjectModel::FindCheckout(PF_PathOutlinePtr outline) {
    const auto it = mCheckouts.find(outline);
    return it == mCheckouts.end() ? nullptr : it->second.get();
}

bool ProjectModel::Checkin(PF_PathOutlinePtr outline, PF_PathID id) {
    const auto it = mCheckouts.find(outline);
    // A checkout whose mask id does not match stays outstanding, and false is returned.
    if (it == mCheckouts.end() || it->second->id != id) {
        return false;
    }
    mCheckouts.erase(it);
    ++mPathCheckins;
    return true;
}

PF_PathSegPrepPtr ProjectModel::NewSegmentPrep(std::unique_ptr<SegmentPrep> prep) {
    auto handle = reinterpret_cast<PF_PathSegPrepPtr>(prep.get());
    mSegmentPreps[handle] = std::move(prep);
    return handle;
}

ProjectModel::SegmentPrep* ProjectModel::FindSegmentPrep(PF_PathSegPrepPtr prep) {
    const auto it = mSegmentPreps.find(prep);
    return it == mSegmentPreps.end() ? nullptr : it->second.get();
}

bool ProjectModel::DisposeSegmentPrep(PF_PathSegPrepPtr prep) {
    // Returns true only when a preparation was actually removed.
    return mSegmentPreps.erase(prep) == 1;
}

void ProjectModel::StartUndoGroup(std::string name) {
    // Every group is kept as history; mOpenUndoGroups counts the ones not yet ended.
    mUndoGroups.push_back({std::move(name), false});
    ++mOpenUndoGroups;
}

bool ProjectModel::EndUndoGroup() {
    if (mOpenUndoGroups == 0) {
        return false;
    }
    --mOpenUndoGroups;
    // Closes the most recently started group that is still open, so groups nest last in, first
    // out.
    for (auto it = mUndoGroups.rbegin(); it != mUndoGroups.rend(); ++it) {
        if (!it->closed) {
            it->closed = true;
            break;
        }
    }
    return true;
}

std::optional<PF_PixelFloat> ProjectModel::NextColorPick(const char* title) {
    // Records every title, with null stored as empty, even when no pick is queued. Picks come out
    // in the order they were queued.
    mColorPickerTitles.emplace_back(title != nullptr ? title : "");
    if (mColorPicks.empty()) {
        return std::nullopt;
    }
    const PF_PixelFloat color = mColorPicks.front();
    mColorPicks.pop_front();
    return color;
}

}  // namespace nq::host
