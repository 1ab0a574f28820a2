// Time of one recorded, executed and awaited hierarchy build per OBJ model
// (polygons fanned into triangles), on the machine's Vulkan device. The
// models folder is NQ_MODELS_DIR when set, else the configured one.

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/LBVHBuilder.h>

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace nq::render;

struct Model {
    std::vector<float> positions;
    std::vector<uint32_t> indexes;
};

std::filesystem::path ModelsFolder() {
    if (const char* folder = std::getenv("NQ_MODELS_DIR")) {
        return folder;
    }
    return NQ_BENCH_MODELS_DIR;
}

bool LoadModel(const std::filesystem::path& path, Model& model, std::string& error) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path.string(), config)) {
        error = path.string() + ": " + reader.Error();
        return false;
    }
    model.positions = reader.GetAttrib().vertices;
    for (const auto& shape : reader.GetShapes()) {
        for (const auto& index : shape.mesh.indices) {
            model.indexes.push_back(static_cast<uint32_t>(index.vertex_index));
        }
    }
    return true;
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

void BuildLBVH(benchmark::State& state, const char* file) {
    Model model;
    std::string error;
    if (!LoadModel(ModelsFolder() / file, model, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    UniquePtr<Render> render;
    try {
        render = Render::Create(kRenderTypeVulkan, 0, 0);
    } catch (const nq::Exception& exception) {
        state.SkipWithError((std::string("No Vulkan device: ") + exception.what()).c_str());
        return;
    }
    Device& device = render->GetAnyDevice();
    CurrentThreadContextGuard context(device);
    auto queue = device.CreateCommandQueue("bench");
    auto vertexes = Upload(device, *queue, model.positions.data(), model.positions.size() * sizeof(float), "vertexes");
    auto indexes = Upload(device, *queue, model.indexes.data(), model.indexes.size() * sizeof(uint32_t), "indexes");
    nq::LBVHBuilder builder(device);
    const auto indexCount = static_cast<int32_t>(model.indexes.size());

    for (auto _ : state) {
        auto list = queue->CreateCommandList("bench");
        {
            nq::CommandListWrapper wrapper(*list);
            builder.BuildLBVH(wrapper, vertexes.get(), indexes.get(), indexCount, 12);
            wrapper.EndCopyEncoding();
        }
        queue->Execute(*list)->Wait();
    }
    state.counters["triangles"] = static_cast<double>(indexCount / 3);
    state.SetItemsProcessed(state.iterations() * (indexCount / 3));
}

BENCHMARK_CAPTURE(BuildLBVH, woody, "woody.obj")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BuildLBVH, suzanne, "suzanne.obj")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BuildLBVH, spot, "spot.obj")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BuildLBVH, teapot, "teapot.obj")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
