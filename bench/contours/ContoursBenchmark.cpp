// What the frame pays on the CPU for the Extrude Source Contours source,
// per tile: tracing an RGBA 8-bit layer of rings (side in pixels as the
// argument), building the contour mesh from the outlines, and triangulating
// a comb of n teeth (many reflex points) with and without Delaunay flips.

#include <ContourMesh.h>
#include <SourceContours.h>

#include <NqTriangulation/PolygonTriangulator.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Concentric rings of 8 pixels' width around the image's centre.
std::vector<uint8_t> RingsImage(int side) {
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double r = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0);
            pixels[(static_cast<size_t>(y) * side + x) * 4 + 3] = static_cast<int>(r / 8.0) % 2 == 1 ? 255 : 0;
        }
    }
    return pixels;
}

nq::ImageInfo Describe(std::vector<uint8_t>& pixels, int side) {
    nq::ImageInfo info;
    info.mWidth = side;
    info.mHeight = side;
    info.mRowBytes = side * 4;
    info.mData = pixels.data();
    return info;
}

void TraceRings(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    std::vector<uint8_t> pixels = RingsImage(side);
    const nq::ImageInfo info = Describe(pixels, side);
    size_t points = 0;
    for (auto _ : state) {
        const SourceContours contours = ExtractContoursByAlpha(info, 0.5f);
        points = contours.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(TraceRings)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BuildRingsMesh(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    std::vector<uint8_t> pixels = RingsImage(side);
    const SourceContours contours = ExtractContoursByAlpha(Describe(pixels, side), 0.5f);
    size_t triangles = 0;
    for (auto _ : state) {
        const Mesh mesh = BuildContourMesh(contours, 0.0f, -20.0f, {true, true, true});
        triangles = mesh.indices.size() / 3;
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["outlines"] = static_cast<double>(contours.contours.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BuildRingsMesh)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void TriangulateComb(benchmark::State& state) {
    const int teeth = static_cast<int>(state.range(0));
    const bool delaunay = state.range(1) != 0;
    Clipper2Lib::PathD comb{{0, 0}, {2.0 * teeth - 1.0, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        comb.push_back({2.0 * i + 1.0, 10});
        comb.push_back({2.0 * i, 10});
        if (i > 0) {
            comb.push_back({2.0 * i, 2});
            comb.push_back({2.0 * i - 1.0, 2});
        }
    }
    Clipper2Lib::PathsD triangles;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Clipper2Lib::Triangulate({comb}, 4, triangles, delaunay));
    }
    state.counters["points"] = static_cast<double>(comb.size());
}
BENCHMARK(TriangulateComb)->ArgsProduct({{100, 1000, 4000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
