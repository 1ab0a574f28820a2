// LoadObj over the test models, from text already in memory (what the cache
// entry does after its one read of the file).

#include "ObjLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

namespace {

std::string ReadModel(const char* name) {
    std::ifstream file(std::filesystem::path(NQ_TEST_MODELS_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void LoadModel(benchmark::State& state, const char* name) {
    const std::string text = ReadModel(name);
    if (text.empty()) {
        state.SkipWithError("the model file cannot be read");
        return;
    }
    size_t triangles = 0;
    for (auto _ : state) {
        const Mesh mesh = LoadObj(text, name);
        triangles = mesh.indices.size() / 3;
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["triangles"] = static_cast<double>(triangles);
}

BENCHMARK_CAPTURE(LoadModel, spot, "spot.obj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModel, teapot, "teapot.obj")->Unit(benchmark::kMillisecond);
// Quads split into triangles and corners told apart by their normals.
BENCHMARK_CAPTURE(LoadModel, house, "house.obj")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
