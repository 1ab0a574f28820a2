// Time of one hierarchy build over a triangle mesh: the GPU build (recorded,
// executed and awaited, on the machine's Vulkan device) beside Embree's build
// of the same triangles at low quality (its Morton-code builder) and at medium
// quality (binned SAH), on all cores. Embree is a peer measured here only; the
// product does not use it. Meshes: wavy grids of 1,024, 65,536 and 1,048,576
// triangles, and the OBJ test models (polygons fanned into triangles; the
// folder is NQ_MODELS_DIR when set, else the configured one). After the runs
// the GPU time divided by each peer's is printed (the median with
// --benchmark_repetitions). To compare one core with one core on a busy
// machine, run with LP_NUM_THREADS=1 (lavapipe's threads) and
// NQ_EMBREE_THREADS=1 (Embree's).

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/LBVHBuilder.h>

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <tiny_obj_loader.h>

#include "../support/PeerReport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nq::render;

struct Model {
    std::vector<float> positions;
    std::vector<uint32_t> indexes;
    std::string error;
};

std::filesystem::path ModelsFolder() {
    if (const char* folder = std::getenv("NQ_MODELS_DIR")) {
        return folder;
    }
    return NQ_TEST_MODELS_DIR;
}

Model LoadModel(const std::filesystem::path& path) {
    Model model;
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path.string(), config)) {
        model.error = path.string() + ": " + reader.Error();
        return model;
    }
    model.positions = reader.GetAttrib().vertices;
    for (const auto& shape : reader.GetShapes()) {
        for (const auto& index : shape.mesh.indices) {
            model.indexes.push_back(static_cast<uint32_t>(index.vertex_index));
        }
    }
    return model;
}

// A grid of width x height quads, two triangles each, over a wavy surface so
// that the triangles' centroids spread over all three axes.
Model WavyGrid(uint32_t width, uint32_t height) {
    Model model;
    for (uint32_t y = 0; y <= height; ++y) {
        for (uint32_t x = 0; x <= width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            const float v = static_cast<float>(y) / static_cast<float>(height);
            model.positions.insert(model.positions.end(),
                                   {2.0f * u, v, 0.1f * std::sin(25.0f * u) * std::cos(17.0f * v)});
        }
    }
    const uint32_t row = width + 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t corner = y * row + x;
            model.indexes.insert(model.indexes.end(),
                                 {corner, corner + 1, corner + row + 1, corner, corner + row + 1, corner + row});
        }
    }
    return model;
}

// Meshes are made or loaded once and shared by the GPU and Embree runs.
const Model& GetModel(const std::string& name) {
    static std::map<std::string, Model> models;
    if (const auto found = models.find(name); found != models.end()) {
        return found->second;
    }
    Model model;
    if (name.rfind("grid", 0) == 0) {
        const auto triangles = static_cast<uint32_t>(std::stoul(name.substr(4)));
        const auto height = static_cast<uint32_t>(std::lround(std::sqrt(triangles / 4.0)));
        model = WavyGrid(2 * height, height);
    } else {
        model = LoadModel(ModelsFolder() / (name + ".obj"));
    }
    return models.emplace(name, std::move(model)).first->second;
}

// One Vulkan render, a bound context, a queue and a builder, made on first use
// and kept for the program's life.
struct GpuSession {
    UniquePtr<Render> render;
    Device* device = nullptr;
    std::unique_ptr<CurrentThreadContextGuard> guard;
    UniquePtr<CommandQueue> queue;
    std::unique_ptr<nq::LBVHBuilder> builder;
    std::string failure;
};

GpuSession& Session() {
    static GpuSession session = [] {
        GpuSession made;
        try {
            made.render = Render::Create(kRenderTypeVulkan, 0, 0);
            made.device = &made.render->GetAnyDevice();
            made.guard = std::make_unique<CurrentThreadContextGuard>(*made.device);
            made.queue = made.device->CreateCommandQueue("bench");
            made.builder = std::make_unique<nq::LBVHBuilder>(*made.device);
        } catch (const std::exception& e) {
            made.failure = std::string("No Vulkan device for the hierarchy build: ") + e.what();
        }
        return made;
    }();
    return session;
}

UniquePtr<Buffer> Upload(Device& device, CommandQueue& queue, const void* data, size_t bytes, const char* name) {
    auto upload = device.CreateBuffer("upload", bytes, HeapType::Upload, {}, BufferState::Common, BufferFlags::None);
    std::memcpy(upload->Map(0, 0), data, bytes);
    upload->Unmap();
    auto buffer = device.CreateBuffer(name, bytes, HeapType::Default, {BufferUsage::Storage}, BufferState::Common,
                                      BufferFlags::AllowUnorderedAccess);
    auto list = queue.CreateCommandList("upload");
    {
        nq::CommandListWrapper wrapper(*list);
        wrapper.CopyBuffer(buffer.get(), upload.get());
    }
    queue.Execute(*list)->Wait();
    return buffer;
}

void BM_GpuLBVH(benchmark::State& state, const std::string& mesh) {
    const Model& model = GetModel(mesh);
    if (!model.error.empty()) {
        state.SkipWithError(model.error.c_str());
        return;
    }
    GpuSession& session = Session();
    if (!session.failure.empty()) {
        state.SkipWithError(session.failure.c_str());
        return;
    }
    try {
        Device& device = *session.device;
        auto vertexes =
            Upload(device, *session.queue, model.positions.data(), model.positions.size() * sizeof(float), "vertexes");
        auto indexes =
            Upload(device, *session.queue, model.indexes.data(), model.indexes.size() * sizeof(uint32_t), "indexes");
        const auto indexCount = static_cast<int32_t>(model.indexes.size());
        for (auto _ : state) {
            auto list = session.queue->CreateCommandList("bench");
            {
                nq::CommandListWrapper wrapper(*list);
                session.builder->BuildLBVH(wrapper, vertexes.get(), indexes.get(), indexCount, 12);
                wrapper.EndCopyEncoding();
            }
            session.queue->Execute(*list)->Wait();
        }
    } catch (const nq::Exception& exception) {
        state.SkipWithError(exception.what());
        return;
    }
    state.counters["triangles"] = static_cast<double>(model.indexes.size() / 3);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(model.indexes.size() / 3));
}

RTCDevice EmbreeDevice() {
    static RTCDevice device = [] {
        const char* threads = std::getenv("NQ_EMBREE_THREADS");
        const std::string config = threads != nullptr ? std::string("threads=") + threads : std::string();
        return rtcNewDevice(config.empty() ? nullptr : config.c_str());
    }();
    return device;
}

void EmbreeBuild(benchmark::State& state, const std::string& mesh, RTCBuildQuality quality) {
    const Model& model = GetModel(mesh);
    if (!model.error.empty()) {
        state.SkipWithError(model.error.c_str());
        return;
    }
    RTCDevice device = EmbreeDevice();
    if (device == nullptr) {
        state.SkipWithError("Embree made no device");
        return;
    }
    // Embree reads vertices 16 bytes at a time: one float of padding after the last.
    std::vector<float> positions = model.positions;
    positions.push_back(0.0f);
    const size_t vertexCount = model.positions.size() / 3;
    const size_t triangleCount = model.indexes.size() / 3;
    for (auto _ : state) {
        RTCScene scene = rtcNewScene(device);
        rtcSetSceneBuildQuality(scene, quality);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        rtcSetGeometryBuildQuality(geometry, quality);
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, positions.data(), 0,
                                   3 * sizeof(float), vertexCount);
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, model.indexes.data(), 0,
                                   3 * sizeof(uint32_t), triangleCount);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
        state.PauseTiming();
        rtcReleaseScene(scene);
        state.ResumeTiming();
    }
    if (rtcGetDeviceError(device) != RTC_ERROR_NONE) {
        state.SkipWithError("Embree reported an error while building");
        return;
    }
    state.counters["triangles"] = static_cast<double>(triangleCount);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangleCount));
}

void BM_EmbreeLow(benchmark::State& state, const std::string& mesh) { EmbreeBuild(state, mesh, RTC_BUILD_QUALITY_LOW); }

void BM_EmbreeMedium(benchmark::State& state, const std::string& mesh) {
    EmbreeBuild(state, mesh, RTC_BUILD_QUALITY_MEDIUM);
}

const char* const kMeshes[] = {"grid1024", "grid65536", "grid1048576", "spot", "teapot"};

void RegisterAll() {
    for (const char* mesh : kMeshes) {
        const std::string name = mesh;
        benchmark::RegisterBenchmark(("BM_GpuLBVH/" + name).c_str(), BM_GpuLBVH, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_EmbreeLow/" + name).c_str(), BM_EmbreeLow, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_EmbreeMedium/" + name).c_str(), BM_EmbreeMedium, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    return nq::bench::RunWithPeerReport(argc, argv, "BM_GpuLBVH", {"BM_EmbreeLow", "BM_EmbreeMedium"});
}
