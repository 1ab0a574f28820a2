// Time of one recorded, executed and awaited frame of the wire renderer
// (wire generation, tubes and the wire draw, all batches) for a sphere of
// wires with the description's flow, over wire counts from 10^3 to 10^7 and
// two frame sizes, on the machine's Vulkan device. Arguments: wire count,
// frame width (height is 9/16 of it).
//
// Besides the wall time of a frame, GPU timestamps around each batch's
// phases give the time of wire generation, of the tubes (geometry arguments,
// tube generation, draw arguments) and of the draw, summed over the batches
// and averaged over the iterations: counters gen_ms, tubes_ms, draw_ms and
// gpu_ms (the three together). A device without timestamps reports only the
// wall time. The batch buffers are sized for the largest batch that keeps
// each within the device's buffer limit (128 MiB on the software device:
// about 16,600 of these wires, so 10^7 wires take some 600 batches through
// the same buffers); where the device lacks the memory the run reports the
// failure and is skipped.
//
// FrameDepthOfField times the same frame with depth of field over lens
// sample counts from 1 to 64 (arguments: samples, wire count, path; width
// 960): every sample draws the whole view again, then the views are summed
// and resolved, so the time grows with the samples; the phase counters are
// those of the last view. Path 0 generates the wires and tubes again for
// every view (as the renderer did before they were shared), path 1 draws
// every view from the tubes of the first when all wires fit in one batch.
//
// ModelFrame times frames of 1,000 wires seeded on a mesh (arguments:
// model, frame): model 0 is the OBJ teapot of the test models (6,320
// triangles), model 1 a generated sphere of 1,000,000 triangles; frame 1 is
// a first frame (the model is prepared: placed, area sums, normals,
// hierarchy), as every frame was before preparations were kept, frame 2 a
// following frame of the unchanged model, which draws from the preparation
// held. Counter key_ms is the time a frame spends deciding that the held
// preparation serves (hashing the mesh), prep_share its part of the frame.
//
// Every case also reports proc_cpu_s, the CPU seconds that all threads of
// the process (the software device's among them) spend on one frame.
#include "FrameRender.h"
#include "ModelMatrix.h"
#include "ObjLoader.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/TimestampQueries.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using namespace nq::render;

void SetRampRow(std::vector<float>& ramps, uint32_t row, float a, float b) {
    for (int32_t i = 0; i < Cache::kRowLength; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(Cache::kRowLength - 1);
        ramps[row * Cache::kRowLength + static_cast<size_t>(i)] = a + (b - a) * t;
    }
}

// The PackedParameters part of a render state holding the four blocks.
std::vector<std::byte> PackBlocks(const std::vector<std::pair<std::string, std::vector<std::byte>>>& blocks) {
    std::vector<uint64_t> directory{blocks.size()};
    std::vector<std::byte> tail;
    const uint64_t start = 8 + blocks.size() * 32;
    for (const auto& [name, bytes] : blocks) {
        const uint64_t nameOffset = start + tail.size();
        for (char c : name) {
            tail.push_back(static_cast<std::byte>(c));
        }
        while (tail.size() % 16 != 0) {
            tail.push_back(std::byte{0});
        }
        const uint64_t dataOffset = start + tail.size();
        tail.insert(tail.end(), bytes.begin(), bytes.end());
        directory.insert(directory.end(), {nameOffset, name.size(), dataOffset, bytes.size()});
    }
    std::vector<std::byte> part(directory.size() * 8);
    std::memcpy(part.data(), directory.data(), part.size());
    part.insert(part.end(), tail.begin(), tail.end());
    return part;
}

template <typename T>
std::vector<std::byte> Bytes(const T* data, size_t count) {
    std::vector<std::byte> bytes(sizeof(T) * count);
    std::memcpy(bytes.data(), data, bytes.size());
    return bytes;
}

// CPU seconds of every thread of the process so far: the software device
// draws on threads of this process, so this is the work a frame costs,
// which other programs on a busy machine stretch less than the wall time.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// What a timed frame draws and how.
struct FrameCase {
    int32_t wires = 1000;
    int32_t width = 960;
    int32_t samples = 0;  // lens samples of depth of field; 0: none
    // The seed mesh (an untraced mesh source), else the analytic sphere.
    const Mesh* mesh = nullptr;
    // Every frame prepares the model, as a first frame does.
    bool preparePerFrame = false;
    // Depth of field generates the wires again for every lens view.
    bool wiresPerView = false;
    // The camera's aperture; 0 makes every lens view the plain one.
    float aperture = 16.0f;
};

// Scales and moves the mesh to fit a sphere of the wire sphere's diameter
// about the origin.
void FitMesh(Mesh& mesh) {
    glm::vec3 low(INFINITY);
    glm::vec3 high(-INFINITY);
    for (const glm::vec4& p : mesh.positions) {
        low = glm::min(low, glm::vec3(p));
        high = glm::max(high, glm::vec3(p));
    }
    const glm::vec3 centre = 0.5f * (low + high);
    const float scale = 250.0f / std::max(1e-6f, glm::length(high - low));
    for (glm::vec4& p : mesh.positions) {
        p = glm::vec4((glm::vec3(p) - centre) * scale, 1.0f);
    }
}

// The teapot of the test models, fitted; empty when the file is missing.
const Mesh& Teapot() {
    static const Mesh mesh = [] {
        std::ifstream file(std::string(NQ_TEST_MODELS_DIR) + "/teapot.obj");
        if (!file) {
            return Mesh{};
        }
        std::stringstream text;
        text << file.rdbuf();
        Mesh loaded = LoadObj(text.str(), "teapot.obj");
        FitMesh(loaded);
        return loaded;
    }();
    return mesh;
}

// A sphere of 500 rings of 1,000 quads: 1,000,000 triangles.
const Mesh& MillionTriangles() {
    static const Mesh mesh = [] {
        constexpr int32_t kRings = 500;
        constexpr int32_t kSegments = 1000;
        Mesh sphere;
        sphere.positions.reserve(static_cast<size_t>((kRings + 1) * (kSegments + 1)));
        for (int32_t r = 0; r <= kRings; ++r) {
            const float polar = 3.14159265f * static_cast<float>(r) / kRings;
            for (int32_t s = 0; s <= kSegments; ++s) {
                const float azimuth = 6.2831853f * static_cast<float>(s) / kSegments;
                sphere.positions.emplace_back(125.0f * std::sin(polar) * std::cos(azimuth), 125.0f * std::cos(polar),
                                              125.0f * std::sin(polar) * std::sin(azimuth), 1.0f);
            }
        }
        sphere.indices.reserve(static_cast<size_t>(6 * kRings * kSegments));
        const auto at = [](int32_t r, int32_t s) { return static_cast<uint32_t>(r * (kSegments + 1) + s); };
        for (int32_t r = 0; r < kRings; ++r) {
            for (int32_t s = 0; s < kSegments; ++s) {
                sphere.indices.insert(sphere.indices.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
                sphere.indices.insert(sphere.indices.end(), {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
            }
        }
        return sphere;
    }();
    return mesh;
}

void RunFrame(benchmark::State& state, const FrameCase& frameCase) {
    const int32_t wires = frameCase.wires;
    const int32_t width = frameCase.width;
    const int32_t samples = frameCase.samples;
    const float aperture = frameCase.aperture;
    const int32_t height = width * 9 / 16;
    UniquePtr<Render> render;
    try {
        render = Render::Create(kRenderTypeVulkan, 0, 0);
    } catch (const nq::Exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Device& device = render->GetAnyDevice();
    CurrentThreadContextGuard guard(device);
    ThreadContext& context = device.GetCurrentThreadContext();

    AllParameters all{};
    CppParameters cpp{};
    all.wiresSource_sourceType = cpp.wiresSource_sourceType = frameCase.mesh != nullptr ? 0 : 2;
    cpp.modelAlign_alignScale = 1.0f;
    all.wiresSource_diameter = 250.0f;
    all.wiresCount = wires;
    all.wireLength = 200.0f;
    all.wireSegmentLength = 10.0f;
    all.wireEnd = 1.0f;
    all.flowNoise_type = all.stuck_noise_type = 1;
    all.flowNoise_scale = all.stuck_noise_scale = 1000.0f;
    all.repulsionDistanceToSurface = all.attractionDistanceToSurface = 100.0f;
    all.stuck_detectionSegmentPart = 0.3f;
    all.stuck_mixVector = 0.1f;
    all.gradientFactor = 1.0f;
    all.wire_wireDiameter = 1.5f;
    all.wire_wireSegments = 7;
    all.renderSettings_dOFEnabled = samples > 0 ? 1 : 0;
    all.renderSettings_dOFIterations = samples;
    all.renderSettings_dOFShiftType = static_cast<int32_t>(DOFShiftType::Random);
    all.renderSettings_dOFRandomSeed = 1;
    std::vector<float> ramps(static_cast<size_t>(Cache::kRampsBytes / 4), 0.0f);
    SetRampRow(ramps, kRampRow_flowNoise_factorRamp, 0.0f, 0.1f);
    SetRampRow(ramps, kRampRow_surfaceDistanceRepulsionRamp, 1.0f, 0.0f);
    SetRampRow(ramps, kRampRow_attractionFactorRamp, 1.0f, 1.0f);
    SetRampRow(ramps, kRampRow_distanceAttractionRamp, 1.0f, 0.0f);
    SetRampRow(ramps, kRampRow_wire_widthRamp, 1.0f, 1.0f);
    std::vector<glm::vec4> gradients(static_cast<size_t>(3 * Cache::kRowLength), glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    const std::vector<std::byte> part = PackBlocks({{"AllParameters", Bytes(&all, 1)},
                                                    {"CppParameters", Bytes(&cpp, 1)},
                                                    {"Ramps", Bytes(ramps.data(), ramps.size())},
                                                    {"Gradients", Bytes(gradients.data(), gradients.size())}});
    const nq::PackedParametersView packs(
        nq::PluginStatePart{nq::PluginStatePartType::PackedParameters, part.data(), part.size()});

    TextureDescription description;
    description.format = Format::R32G32B32A32Float;
    description.width = 1;
    description.height = 1;
    description.isArray = true;
    auto empty = device.CreateTexture("EmptyClip", description, HeapType::Default, TextureState::Common);
    description.isArray = false;
    description.width = width;
    description.height = height;
    description.usage = TextureUsage::RenderTarget;
    auto target = device.CreateTexture("Target", description, HeapType::Default, TextureState::Common);

    nq::DrawContext draw;
    draw.mPackedParameters = &packs;
    draw.mOutputInfo.mFullWidth = draw.mOutputInfo.mOutputWidth = width;
    draw.mOutputInfo.mFullHeight = draw.mOutputInfo.mOutputHeight = height;
    draw.mOutputInfo.mNativeOrigin = nq::NativeOrigin::Native;
    draw.mCameraInfo.mView = glm::translate(glm::mat4(1.0f), glm::vec3(-width / 2.0f, -height / 2.0f, width));
    draw.mCameraInfo.mFocalLength = static_cast<float>(width);
    draw.mCameraInfo.mNear = 100.0f;
    draw.mCameraInfo.mFar = 1000000.0f;
    draw.mCameraInfo.mDOFFocusDistance = static_cast<float>(width);
    draw.mCameraInfo.mDOFAperture = aperture;
    draw.mCameraInfo.mDOFBlurLevel = 1.0f;
    draw.mGlobalTransform = glm::translate(glm::mat4(1.0f), glm::vec3(width / 2.0f, height / 2.0f, 0.0f));
    for (int position : {0, 14, 128, 160}) {
        nq::ClipTexture clip;
        clip.isEmpty = 1;
        clip.texture = empty.get();
        draw.mClipsTextures[position] = clip;
    }

    const Mesh noMesh;
    FrameRenderContext frame;
    frame.mDevice = &device;
    frame.mDrawContext = &draw;
    frame.mMesh = frameCase.mesh != nullptr ? frameCase.mesh : &noMesh;
    frame.mGenerateWiresPerView = frameCase.wiresPerView;
    frame.mThreadContext = &context;
    frame.mCache = &GetOrCreateFrameCache(context);
    frame.mAllParameters = all;
    frame.mCppParameters = cpp;
    frame.mDOFEnabled = samples > 0;
    frame.mFullWidth = frame.mOutputWidth = width;
    frame.mFullHeight = frame.mOutputHeight = height;
    const WireBatchPlan plan = PlanWireBatches(all.wireLength, all.wireSegmentLength, all.wire_wireSegments, wires,
                                               GetWireBatchBudget(device));
    UniquePtr<TimestampQueries> timestamps;
    if (device.AreTimestampsSupported()) {
        timestamps = device.CreateTimestampQueries("FramePhases", static_cast<uint32_t>(4 * plan.batchCount));
        frame.mBatchTimestamps = timestamps.get();
    }
    // One untimed frame of a single wire creates the pipelines, so that the
    // timed frames measure drawing, not shader compilation.
    try {
        frame.mAllParameters.wiresCount = 1;
        UniquePtr<CommandList> list;
        frame.PluginRender(list, *target);
        context.mCommandQueue->Execute(*list)->Wait();
        frame.mAllParameters.wiresCount = wires;
    } catch (const nq::Exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // Nanoseconds of generation, tubes and draw over all iterations.
    double phases[3] = {0.0, 0.0, 0.0};
    const double cpuStart = ProcessCpuSeconds();
    try {
        for (auto _ : state) {
            if (frameCase.preparePerFrame && frame.mCache->GetMeshPreparer() != nullptr) {
                frame.mCache->GetMeshPreparer()->ForgetPreparation();
            }
            UniquePtr<CommandList> list;
            frame.PluginRender(list, *target);
            context.mCommandQueue->Execute(*list)->Wait();
            if (timestamps) {
                const std::vector<uint64_t> times =
                    timestamps->GetNanoseconds(0, static_cast<uint32_t>(4 * plan.batchCount));
                for (size_t batch = 0; batch < static_cast<size_t>(plan.batchCount); ++batch) {
                    for (size_t phase = 0; phase < 3; ++phase) {
                        phases[phase] += static_cast<double>(times[4 * batch + phase + 1] - times[4 * batch + phase]);
                    }
                }
            }
        }
    } catch (const nq::Exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["proc_cpu_s"] = (ProcessCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["batches"] = plan.batchCount;
    if (timestamps) {
        const double iterations = static_cast<double>(state.iterations());
        const char* const names[] = {"gen_ms", "tubes_ms", "draw_ms"};
        double total = 0.0;
        for (size_t phase = 0; phase < 3; ++phase) {
            state.counters[names[phase]] = phases[phase] / iterations / 1e6;
            total += phases[phase];
        }
        state.counters["gpu_ms"] = total / iterations / 1e6;
    }
    state.counters["wires/s"] = benchmark::Counter(static_cast<double>(wires), benchmark::Counter::kIsIterationInvariantRate);
    if (samples > 0) {
        state.counters["views"] = samples;
    }
    if (frameCase.mesh != nullptr && !frameCase.preparePerFrame && frame.mCache->GetMeshPreparer() != nullptr) {
        // The preparation held serves: what remains of it is the check.
        MeshPreparer& preparer = *frame.mCache->GetMeshPreparer();
        auto list = context.mCommandQueue->CreateCommandList("KeyCheck");
        nq::CommandListWrapper wrapper(*list);
        constexpr int kChecks = 20;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kChecks; ++i) {
            preparer.PrepareMeshIfChanged(wrapper, frameCase.mesh->positions, frameCase.mesh->indices,
                                          MakeFrameModelMatrix(draw, cpp, false));
        }
        const double keyMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kChecks;
        state.counters["key_ms"] = keyMs;
        state.counters["reused"] = preparer.LastCallReused() ? 1 : 0;
        state.counters["prep_share"] = benchmark::Counter(keyMs / 1e3 * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
    }
}

void Frame(benchmark::State& state) {
    FrameCase frameCase;
    frameCase.wires = static_cast<int32_t>(state.range(0));
    frameCase.width = static_cast<int32_t>(state.range(1));
    RunFrame(state, frameCase);
}

void FrameDepthOfField(benchmark::State& state) {
    FrameCase frameCase;
    frameCase.samples = static_cast<int32_t>(state.range(0));
    frameCase.wires = static_cast<int32_t>(state.range(1));
    frameCase.wiresPerView = state.range(2) == 0;
    RunFrame(state, frameCase);
}

void ModelFrame(benchmark::State& state) {
    FrameCase frameCase;
    frameCase.mesh = state.range(0) == 0 ? &Teapot() : &MillionTriangles();
    if (frameCase.mesh->indices.empty()) {
        state.SkipWithError("the teapot model was not found in " NQ_TEST_MODELS_DIR);
        return;
    }
    frameCase.preparePerFrame = state.range(1) == 1;
    RunFrame(state, frameCase);
}

BENCHMARK(ModelFrame)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A camera without aperture: a lens scale of 0, every view the plain one,
// drawn once and accumulated as often as there are samples.
void FrameDepthOfFieldWithoutLens(benchmark::State& state) {
    FrameCase frameCase;
    frameCase.samples = static_cast<int32_t>(state.range(0));
    frameCase.wires = static_cast<int32_t>(state.range(1));
    frameCase.aperture = 0.0f;
    RunFrame(state, frameCase);
}

BENCHMARK(FrameDepthOfFieldWithoutLens)
    ->ArgsProduct({{1, 8}, {10000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(FrameDepthOfField)
    ->ArgsProduct({{1, 4, 16, 64}, {10000}, {0, 1}})
    ->Args({1, 100000, 1})
    ->Args({8, 100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(Frame)
    ->ArgsProduct({{1000, 10000, 100000, 1000000, 10000000}, {960, 1920}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
