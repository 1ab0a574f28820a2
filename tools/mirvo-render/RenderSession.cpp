#include "RenderSession.h"

#include "EffectMessage.h"
#include "FrameImage.h"
#include "ParamValues.h"
#include "PngFile.h"
#include "TextValues.h"

#include <CacheableObj.h>
#include <PluginBase/Exception.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/ParamStore.h>
#include <NqHost/PluginLibrary.h>
#include <NqHost/ProjectModel.h>
#include <NqHost/ScriptHost.h>
#include <NqHost/SmartRender.h>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <utf8.h>

namespace nq::tool {

namespace {

// A failure of the effect, the host or the file system (exit 1).
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text of the effect's; where in its code a failure it quotes was raised
// only when `verbose`.
std::string EffectText(const std::string& text, bool verbose) { return verbose ? text : WithoutThrowSites(text); }

// The effect's message for a failed call.
std::string EffectText(const nq::host::CallResult& result, bool verbose) {
    if (result.message.empty()) {
        return fmt::format("error {} without a message", result.err);
    }
    return EffectText(result.message, verbose);
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

bool IsFullyTransparent(const RgbaImage& image) {
    for (size_t i = 3; i < image.samples.size(); i += 4) {
        if (image.samples[i] != 0) {
            return false;
        }
    }
    return true;
}

// Whether a triangle of the mesh has an area: corners not on one line. The
// effect grows no wire on the others, at any scale.
bool HasTriangleWithArea(const Mesh& mesh) {
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::dvec3 a(mesh.positions[mesh.indices[i]]);
        const glm::dvec3 b(mesh.positions[mesh.indices[i + 1]]);
        const glm::dvec3 c(mesh.positions[mesh.indices[i + 2]]);
        const glm::dvec3 normal = glm::cross(b - a, c - a);
        if (glm::dot(normal, normal) > 0.0) {
            return true;
        }
    }
    return false;
}

nq::host::LayerPixels LayerFromImage(const RgbaImage& image) {
    nq::host::LayerPixels layer;
    layer.width = A_long(image.width);
    layer.height = A_long(image.height);
    const float scale = image.bits == 16 ? 1.0f / 65535.0f : 1.0f / 255.0f;
    layer.pixels.reserve(size_t(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            layer.pixels.push_back({float(image.At(x, y, 3)) * scale, float(image.At(x, y, 0)) * scale,
                                    float(image.At(x, y, 1)) * scale, float(image.At(x, y, 2)) * scale});
        }
    }
    return layer;
}

// Everything of one session; members in the order they must be made and,
// reversed, destroyed (the library outlives everything that calls it).
class Session {
public:
    Session(const RenderOptions& options, const std::filesystem::path& pluginPath, std::ostream& log, bool progress)
        : mOptions(options), mPluginPath(pluginPath), mLog(log), mProgress(progress) {}

    void Run() {
        try {
            mLibrary.emplace(mPluginPath);
        } catch (const std::exception& e) {
            throw InputError(fmt::format("--plugin: \"{}\" cannot be loaded: {}", mPluginPath.string(), e.what()));
        }
        mModel.emplace(mHost);
        mEffect.emplace(mHost, mLibrary->GetEntryPoint());
        mStore.emplace(*mEffect);
        mRender.emplace(*mEffect, &*mStore);
        SetUpTime();

        std::exception_ptr failure;
        try {
            CheckCall(mEffect->Call(PF_Cmd_GLOBAL_SETUP), "global setup");
            mGlobalSetUp = true;
            const auto params = mStore->Setup();
            mParamsSetUp = true;
            CheckCall(params, "parameter setup");
            BuildProject();
            CheckCall(mStore->Call(PF_Cmd_SEQUENCE_SETUP), "sequence setup");
            mSequenceSetUp = true;
            ApplyValues();
            if (mOptions.fitModel) {
                FitModel();
            }
            RenderFrames();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::vector<std::string> teardown = TearDown();
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (!teardown.empty()) {
            throw RenderError("the host found problems at teardown:" + JoinLines(teardown));
        }
    }

private:
    std::string EffectMessage(const nq::host::CallResult& result) const {
        return EffectText(result, mOptions.verbose);
    }

    std::string EffectQuote(const std::string& text) const { return EffectText(text, mOptions.verbose); }

    void CheckCall(const nq::host::CallResult& result, const char* what) const {
        if (result.err != PF_Err_NONE) {
            throw RenderError(fmt::format("the effect failed {}: {}", what, EffectMessage(result)));
        }
    }

    void SetUpTime() {
        PF_InData& in = mEffect->InDataSettings();
        in.width = mOptions.width;
        in.height = mOptions.height;
        in.extent_hint = {0, 0, mOptions.width, mOptions.height};
        in.time_scale = mOptions.timeScale;
        in.time_step = mOptions.timeStep;
        in.local_time_step = mOptions.timeStep;
        in.total_time = (mOptions.lastFrame + 1) * mOptions.timeStep;
        in.current_time = mOptions.firstFrame * mOptions.timeStep;
        in.downsample_x = {1, A_u_long(mOptions.downsampleX)};
        in.downsample_y = {1, A_u_long(mOptions.downsampleY)};
    }

    // The layer's duration covers every frame rendered.
    A_Time Duration() const {
        return {A_long((int64_t(mOptions.lastFrame) + 1) * mOptions.timeStep), mOptions.timeScale};
    }

    void BuildProject() {
        mComp = &mModel->AddComp("Render", mOptions.width, mOptions.height);
        mLayer = &mModel->AddLayer(*mComp, nullptr, "Mirvo");
        mLayer->duration = Duration();
        mModel->AttachEffect(mEffect->GetEffectRef(), *mLayer, mStore->Count());
        ProjectEffect* streams = mModel->FindEffect(mEffect->GetEffectRef());
        for (int32_t i = 0; i < mStore->Count(); ++i) {
            const PF_ParamDef def = mStore->Definition(i);
            if (def.param_type == PF_Param_LAYER) {
                streams->params[size_t(i)].type = AEGP_StreamType_LAYER_ID;
            }
        }
        if (mOptions.camera) {
            AddCamera(*mOptions.camera);
        }
    }

    void AddCamera(const CameraOptions& camera) {
        const double w = mOptions.width;
        const double h = mOptions.height;
        const double zoom = camera.zoom.value_or(w);
        const std::array<double, 3> position = camera.position.value_or(std::array<double, 3>{w / 2, h / 2, -zoom});
        const std::array<double, 3> target = camera.pointOfInterest.value_or(std::array<double, 3>{w / 2, h / 2, 0.0});
        if (position == target) {
            throw InputError(fmt::format("--camera-position: \"{},{},{}\" is the camera's point of interest: the "
                                         "camera would look nowhere",
                                         position[0], position[1], position[2]));
        }
        nq::host::ProjectLayer& layer = mModel->AddCamera(*mComp, "Camera", AEGP_CameraType_PERSPECTIVE);
        layer.duration = Duration();
        const std::array<double, 3> rotation = LookAtRotations(position, target);
        layer.streams[AEGP_LayerStream_POSITION].three_d = {position[0], position[1], position[2]};
        layer.streams[AEGP_LayerStream_ANCHORPOINT].three_d = {0.0, 0.0, 0.0};
        layer.streams[AEGP_LayerStream_ROTATE_X].one_d = rotation[0];
        layer.streams[AEGP_LayerStream_ROTATE_Y].one_d = rotation[1];
        layer.streams[AEGP_LayerStream_ROTATION].one_d = rotation[2];
        layer.streams[AEGP_LayerStream_ZOOM].one_d = zoom;
        layer.streams[AEGP_LayerStream_FOCUS_DISTANCE].one_d = camera.focusDistance.value_or(zoom);
        if (camera.aperture) {
            layer.streams[AEGP_LayerStream_APERTURE].one_d = *camera.aperture;
        }
        if (camera.blurLevel) {
            layer.streams[AEGP_LayerStream_BLUR_LEVEL].one_d = *camera.blurLevel;
        }
        layer.streams[AEGP_LayerStream_DEPTH_OF_FIELD].one_d = camera.DepthOfField() ? 1.0 : 0.0;
    }

    ParameterTable Parameters() const {
        std::vector<HostParameter> parameters;
        for (int32_t i = 0; i < mStore->Count(); ++i) {
            parameters.push_back({i, mStore->Definition(i)});
        }
        return ParameterTable(std::move(parameters));
    }

    // Every value is checked before any is applied; so are the files they
    // name, down to their content.
    void ApplyValues() {
        const ParameterTable table = Parameters();
        std::vector<ParamAssignment> assignments = ValuesFileAssignments(table, mOptions);
        AddSourceAssignments(table, assignments);
        for (ParamAssignment& assignment : SetAssignments(table, mOptions)) {
            assignments.push_back(std::move(assignment));
        }
        std::map<std::string, RgbaImage> images;
        const HostParameter* modelFile = table.FindByName(kModelFileParameter);
        for (const ParamAssignment& assignment : assignments) {
            if (assignment.layerFile) {
                CheckLayerFile(assignment, images);
                if (modelFile != nullptr && assignment.index == modelFile->index) {
                    mModelFile.emplace(GivenModel{assignment.input, assignment.name, *assignment.layerFile});
                }
            }
        }
        if (mOptions.source == SourceKind::Image) {
            try {
                mSourceImage = ReadPng(mOptions.sourcePath);
            } catch (const std::runtime_error& e) {
                throw InputError(fmt::format("--source: {}", e.what()));
            }
        }
        for (const ParamAssignment& assignment : assignments) {
            if (assignment.value) {
                mStore->SetValue(assignment.index, *assignment.value);
            } else if (assignment.layerFile) {
                ShowFileInLayer(assignment, images);
            } else if (assignment.customText) {
                SetCustomValue(assignment);
            }
        }
        if (mSourceImage) {
            mRender->SetLayer(0, LayerFromImage(*mSourceImage));
        }
    }

    // The model file is loaded once, by the effect into the host's compute
    // cache, the first time a call needs it (the Fit Model button, the first
    // frame's render); this runs after that call, before anything is
    // written. A value of the model class with a size holds a mesh with
    // faces, and the file is not read again. Without one (the effect did
    // not need the model, or failed before it loaded it) or with an empty
    // one, the file is loaded here with the effect's own loader, so that a
    // file that does not load is refused as input with the loader's reason
    // and one without faces is told apart.
    void CheckModel() {
        if (!mModelFile || mModelFile->checked) {
            return;
        }
        mModelFile->checked = true;
        for (const uint64_t size : mHost.ComputeCache().ValueSizes(CacheableObj::kCacheId)) {
            if (size > 0) {
                mModelFile->faces = true;
                return;
            }
        }
        const CacheableObj entry = LoadModel();
        if (!entry.GetError().empty()) {
            throw InputError(fmt::format("{}: parameter \"{}\": the model does not load: {}", mModelFile->input,
                                         mModelFile->name, WithoutThrowSites(entry.GetError())));
        }
        mModelFile->faces = !entry.GetMesh().indices.empty();
        mModelFile->area = HasTriangleWithArea(entry.GetMesh());
    }

    CacheableObj LoadModel() const {
        return CacheableObj(CacheableObj::Options(utf8::utf8to16(mModelFile->path.string())));
    }

    // Whether any triangle of the model has an area, from a load of its own
    // when the check above did not load it. A file that no longer loads
    // (changed since the effect read it) is not said to have none.
    bool ModelHasArea() {
        if (!mModelFile->area) {
            const CacheableObj entry = LoadModel();
            mModelFile->area = !entry.GetError().empty() || HasTriangleWithArea(entry.GetMesh());
        }
        return *mModelFile->area;
    }

    // A frame that is empty because of the input is still written; once the
    // first is, the user is told why it is empty. Reasons that only the
    // empty frame makes worth looking for (the model's triangles, the source
    // image's pixels) are told when it is.
    void TellOfEmptyFrames(bool firstFrameEmpty) {
        const ParameterTable table = Parameters();
        const HostParameter* popup = table.FindByName(kSourceTypeParameter);
        if (popup == nullptr || popup->def.param_type != PF_Param_POPUP) {
            return;
        }
        const PF_ParamDef value = mStore->ValueAt(popup->index, mEffect->InDataSettings().current_time,
                                                  mOptions.timeScale);
        const std::vector<std::string> items = PopupItems(popup->def);
        const A_long item = value.u.pd.value - 1;
        if (item < 0 || size_t(item) >= items.size()) {
            return;
        }
        const std::string& type = items[size_t(item)];
        if (type == kSourceTypeContours && !mSourceImage) {
            mLog << fmt::format("mirvo-render: {} is \"{}\", which draws the outlines of the source layer, and no "
                                "source image was given (--source FILE.png): the frames are empty\n",
                                kSourceTypeParameter, kSourceTypeContours);
        } else if (type == kSourceTypeContours && firstFrameEmpty && IsFullyTransparent(*mSourceImage)) {
            mLog << fmt::format("mirvo-render: {} is \"{}\" and the source image \"{}\" is fully transparent: it "
                                "has no outlines and the frames are empty\n",
                                kSourceTypeParameter, kSourceTypeContours, mOptions.sourcePath.string());
        } else if (type == kSourceTypeModel && !mModelFile) {
            mLog << fmt::format("mirvo-render: {} is \"{}\" and no model file was given (--source FILE.obj): the "
                                "frames are empty\n",
                                kSourceTypeParameter, kSourceTypeModel);
        } else if (type == kSourceTypeModel && !mModelFile->faces) {
            mLog << fmt::format("mirvo-render: {} is \"{}\" and the model \"{}\" holds no faces: the frames are "
                                "empty\n",
                                kSourceTypeParameter, kSourceTypeModel, mModelFile->path.string());
        } else if (type == kSourceTypeModel && firstFrameEmpty && !ModelHasArea()) {
            mLog << fmt::format("mirvo-render: {} is \"{}\" and no triangle of the model \"{}\" has an area: the "
                                "frames are empty\n",
                                kSourceTypeParameter, kSourceTypeModel, mModelFile->path.string());
        }
    }

    // Presses the effect's Fit Model button as the user does, with the
    // source image as the Source layer's pixels. Every dialog the button
    // shows says that it fitted nothing (no model file, a model that does
    // not load, no outline in the image, an empty size), so each is shown
    // and the run stops.
    void FitModel() {
        const ParameterTable table = Parameters();
        const HostParameter* button = table.FindButton(kFitModelParameter);
        if (button == nullptr) {
            // The model given is input too, refused first when it does not
            // load, as when the button loads it.
            CheckModel();
            throw InputError(fmt::format("--fit-model: the effect has no button \"{}\"", kFitModelParameter));
        }
        nq::host::ScriptHost& scripts = mModel->Scripts();
        scripts.Clear();
        PF_UserChangedParamExtra extra{};
        extra.param_index = button->index;
        nq::host::CallResult result;
        if (mSourceImage) {
            // The Source layer holds the image for the call only; the world
            // goes back to the host whichever way the call ends.
            struct SourceLayer {
                Session& session;
                PF_EffectWorld world;
                PF_ParamDefUnion value;
                PF_LayerDef empty;
                ~SourceLayer() {
                    value.ld = empty;
                    session.mStore->SetValue(0, value);
                    session.mHost.Worlds().DisposeWorld(&world);
                }
            } source{*this, SourceWorld(*mSourceImage), mStore->Definition(0).u, {}};
            source.empty = source.value.ld;
            PF_ParamDefUnion layer = source.value;
            layer.ld = source.world;
            mStore->SetValue(0, layer);
            result = mStore->Call(PF_Cmd_USER_CHANGED_PARAM, nullptr, &extra);
        } else {
            result = mStore->Call(PF_Cmd_USER_CHANGED_PARAM, nullptr, &extra);
        }
        // A model that does not load is input refused, whatever the button
        // said of it.
        CheckModel();
        CheckCall(result, "to fit the model (--fit-model)");
        const std::vector<nq::host::ShownDialog> dialogs = scripts.Shown();
        scripts.Clear();
        if (dialogs.empty()) {
            return;
        }
        // The dialogs' texts may quote the effect's failures.
        const auto text = [&](const nq::host::ShownDialog& dialog) {
            return dialog.texts.empty() ? std::string() : EffectQuote(dialog.texts.front());
        };
        for (const nq::host::ShownDialog& dialog : dialogs) {
            mLog << fmt::format("mirvo-render: {}: {}: {}\n", kFitModelParameter, dialog.title, text(dialog));
        }
        throw RenderError(fmt::format("--fit-model: the effect's {} fitted nothing: {}", kFitModelParameter,
                                      dialogs.back().texts.empty() ? dialogs.back().title : text(dialogs.back())));
    }

    // The image as a world of the host's, in the image's depth, straight
    // colour as the host's layers hold it.
    PF_EffectWorld SourceWorld(const RgbaImage& image) {
        const bool deep = image.bits == 16;
        PF_EffectWorld world{};
        const PF_Err err = mHost.Worlds().NewWorld(A_long(image.width), A_long(image.height),
                                                   deep ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB32, &world);
        if (err != PF_Err_NONE) {
            throw RenderError(fmt::format("the host cannot hold the {} x {} source image (error {})", image.width,
                                          image.height, err));
        }
        for (uint32_t y = 0; y < image.height; ++y) {
            char* row = reinterpret_cast<char*>(world.data) + size_t(y) * size_t(world.rowbytes);
            for (uint32_t x = 0; x < image.width; ++x) {
                if (deep) {
                    // 16-bit layers run from 0 to 32768.
                    const auto channel = [&](int c) {
                        return A_u_short((uint32_t(image.At(x, y, c)) * 32768u + 32767u) / 65535u);
                    };
                    reinterpret_cast<PF_Pixel16*>(row)[x] = {channel(3), channel(0), channel(1), channel(2)};
                } else {
                    const auto channel = [&](int c) { return A_u_char(image.At(x, y, c)); };
                    reinterpret_cast<PF_Pixel*>(row)[x] = {channel(3), channel(0), channel(1), channel(2)};
                }
            }
        }
        return world;
    }

    void AddSourceAssignments(const ParameterTable& table, std::vector<ParamAssignment>& assignments) const {
        const char* item = nullptr;
        switch (mOptions.source) {
        case SourceKind::Default: return;
        case SourceKind::Sphere: item = kSourceTypeSphere; break;
        case SourceKind::Box: item = kSourceTypeBox; break;
        case SourceKind::Model: item = kSourceTypeModel; break;
        case SourceKind::Image: item = kSourceTypeContours; break;
        }
        const std::string given = mOptions.source == SourceKind::Sphere ? "sphere"
                                  : mOptions.source == SourceKind::Box  ? "box"
                                                                        : mOptions.sourcePath.string();
        const std::string input = fmt::format("--source \"{}\"", given);
        const HostParameter* popup = table.FindByName(kSourceTypeParameter);
        if (popup == nullptr || popup->def.param_type != PF_Param_POPUP) {
            throw InputError(fmt::format("{}: the effect has no popup parameter \"{}\"", input, kSourceTypeParameter));
        }
        assignments.push_back(ValueFromText(*popup, item, input));
        if (mOptions.source == SourceKind::Model) {
            const HostParameter* model = table.FindByName(kModelFileParameter);
            if (model == nullptr || model->def.param_type != PF_Param_LAYER) {
                throw InputError(
                    fmt::format("{}: the effect has no model file parameter \"{}\"", input, kModelFileParameter));
            }
            assignments.push_back(ValueFromJson(*model, mOptions.sourcePath.string(), input));
        }
    }

    // The effect scans the text into its value; text it refuses is input
    // refused, with the effect's reason.
    void SetCustomValue(const ParamAssignment& assignment) {
        try {
            mStore->Arbitrary(assignment.index).PasteText(*assignment.customText);
        } catch (const std::exception& e) {
            throw InputError(fmt::format("{}: parameter \"{}\": {} was refused by the effect: {}", assignment.input,
                                         assignment.name, *assignment.customText, e.what()));
        }
    }

    void CheckLayerFile(const ParamAssignment& assignment, std::map<std::string, RgbaImage>& images) const {
        const std::filesystem::path& path = *assignment.layerFile;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            throw InputError(fmt::format("parameter \"{}\": \"{}\" is not a file", assignment.name, path.string()));
        }
        if (Lower(path.extension().string()) == ".png" && !images.contains(path.string())) {
            try {
                images[path.string()] = ReadPng(path);
            } catch (const std::runtime_error& e) {
                throw InputError(fmt::format("parameter \"{}\": {}", assignment.name, e.what()));
            }
        }
    }

    // A footage item of the file in the project, shown by a layer of the
    // composition (video off) that the parameter points at; a PNG's pixels
    // are also what the parameter's layer checks out.
    void ShowFileInLayer(const ParamAssignment& assignment, const std::map<std::string, RgbaImage>& images) {
        const std::filesystem::path path = std::filesystem::absolute(*assignment.layerFile);
        const auto image = images.find(assignment.layerFile->string());
        const A_long width = image == images.end() ? mOptions.width : A_long(image->second.width);
        const A_long height = image == images.end() ? mOptions.height : A_long(image->second.height);
        nq::host::ProjectItem& item = mModel->AddFootageItem(path.filename().string(),
                                                             utf8::utf8to16(path.string()), width, height);
        nq::host::ProjectLayer& layer = mModel->AddLayer(*mComp, &item);
        layer.flags &= ~AEGP_LayerFlag_VIDEO_ACTIVE;
        layer.duration = Duration();
        ProjectEffect* streams = mModel->FindEffect(mEffect->GetEffectRef());
        streams->params[size_t(assignment.index)].value.layer_id = layer.id;
        if (image != images.end()) {
            mRender->SetLayer(assignment.index, LayerFromImage(image->second));
        }
    }

    void RenderFrames() {
        // The downsampled frame as the host sizes layers: rounded down.
        const int32_t width = mOptions.width / mOptions.downsampleX;
        const int32_t height = mOptions.height / mOptions.downsampleY;
        const int32_t count = mOptions.lastFrame - mOptions.firstFrame + 1;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t frame = mOptions.firstFrame; frame <= mOptions.lastFrame; ++frame) {
            mEffect->InDataSettings().current_time = frame * mOptions.timeStep;
            nq::host::SmartRenderRequest request;
            request.rect = {0, 0, width, height};
            request.bitdepth = static_cast<A_short>(mOptions.bitDepth);
            const nq::host::SmartRenderResult result = mRender->Render(request);
            // The first frame loaded the model if it needed it: a model that
            // does not load is input refused, also when the frame failed.
            CheckModel();
            if (result.preRender.err != PF_Err_NONE) {
                throw RenderError(fmt::format("frame {}: the effect failed smart pre-render: {}", frame,
                                              EffectMessage(result.preRender)));
            }
            if (result.render.err != PF_Err_NONE) {
                throw RenderError(
                    fmt::format("frame {}: the effect failed smart render: {}", frame, EffectMessage(result.render)));
            }
            if (!result.problems.empty()) {
                throw RenderError(fmt::format("frame {}: the host found problems:{}", frame,
                                              JoinLines(result.problems)));
            }
            if (frame == mOptions.firstFrame) {
                MakeOutputFolder();
            }
            const std::filesystem::path path = FramePath(mOptions, frame);
            const RgbaImage image = FrameFromOutput(result, width, height);
            try {
                WritePngAtomically(path, image);
            } catch (const std::exception& e) {
                throw RenderError(fmt::format("frame {}: {}", frame, e.what()));
            }
            if (frame == mOptions.firstFrame) {
                TellOfEmptyFrames(IsFullyTransparent(image));
            }
            if (mProgress) {
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                mLog << fmt::format("mirvo-render: frame {} of {} (frame {}) written to {}, {:.1f} s elapsed\n",
                                    frame - mOptions.firstFrame + 1, count, frame, path.string(), elapsed);
                mLog.flush();
            }
        }
    }

    // Made once the first frame has rendered, so that a failure before
    // leaves nothing behind.
    void MakeOutputFolder() const {
        std::error_code error;
        std::filesystem::create_directories(mOptions.outputFolder, error);
        if (error || !std::filesystem::is_directory(mOptions.outputFolder)) {
            throw RenderError(fmt::format("cannot make the output folder \"{}\": {}", mOptions.outputFolder.string(),
                                          error ? error.message() : "a file of that name is in the way"));
        }
    }

    // Setdown of whatever was set up; the host's findings afterwards.
    std::vector<std::string> TearDown() {
        std::vector<std::string> problems;
        const auto note = [&](const nq::host::CallResult& result, const char* what) {
            if (result.err != PF_Err_NONE) {
                problems.push_back(fmt::format("{}: {}", what, EffectMessage(result)));
            }
        };
        if (mSequenceSetUp) {
            note(mStore->Call(PF_Cmd_SEQUENCE_SETDOWN), "sequence setdown");
        }
        if (mParamsSetUp) {
            mStore->Release();
        }
        if (mGlobalSetUp) {
            note(mEffect->Call(PF_Cmd_GLOBAL_SETDOWN), "global setdown");
        }
        if (mRender) {
            for (const std::string& problem : mRender->Problems()) {
                problems.push_back("smart render: " + problem);
            }
        }
        if (mStore) {
            for (const std::string& problem : mStore->Problems()) {
                problems.push_back("parameters: " + problem);
            }
        }
        if (mModel) {
            for (const std::string& problem : mModel->Problems()) {
                problems.push_back("project: " + problem);
            }
        }
        mRender.reset();
        mStore.reset();
        mEffect.reset();
        mModel.reset();
        for (const std::string& problem : mHost.TeardownProblems()) {
            problems.push_back(problem);
        }
        return problems;
    }

    using ProjectEffect = nq::host::ProjectEffect;

    const RenderOptions& mOptions;
    std::filesystem::path mPluginPath;
    std::ostream& mLog;
    bool mProgress;

    nq::host::Host mHost;
    std::optional<nq::host::PluginLibrary> mLibrary;
    std::optional<nq::host::ProjectModel> mModel;
    std::optional<nq::host::EffectInstance> mEffect;
    std::optional<nq::host::ParamStore> mStore;
    std::optional<nq::host::SmartRenderHost> mRender;
    nq::host::ProjectItem* mComp = nullptr;
    nq::host::ProjectLayer* mLayer = nullptr;
    std::optional<RgbaImage> mSourceImage;
    // The model file given, where, and what the check found of it.
    struct GivenModel {
        std::string input;
        std::string name;
        std::filesystem::path path;
        bool checked = false;
        bool faces = false;
        std::optional<bool> area;
    };
    std::optional<GivenModel> mModelFile;
    bool mGlobalSetUp = false;
    bool mParamsSetUp = false;
    bool mSequenceSetUp = false;
};

}  // namespace

int RunRender(const RenderOptions& options, const std::filesystem::path& plugin, std::ostream& log, bool progress) {
    try {
        Session session(options, plugin, log, progress);
        session.Run();
        return kExitSuccess;
    } catch (const InputError& e) {
        log << "mirvo-render: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::exception& e) {
        log << "mirvo-render: " << e.what() << "\n";
        return kExitRenderFailed;
    } catch (...) {
        log << "mirvo-render: the render failed with an exception of unknown type\n";
        return kExitRenderFailed;
    }
}

}  // namespace nq::tool
