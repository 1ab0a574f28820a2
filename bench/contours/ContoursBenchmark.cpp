// What the frame pays on the CPU for the Extrude Source Contours source,
// per tile: tracing an RGBA 8-bit layer, building the contour mesh from the
// outlines, and triangulating outlines of many points or many holes.
//
// Layers: concentric rings (side in pixels as the argument), a halftone
// screen (an opaque layer with a 2x2 hole every 4 pixels) and a page of
// text-like glyphs (rings, bars, arches and hooks of 2-3 pixel strokes).

#include <ContourMesh.h>
#include <SeedSurfaceCache.h>
#include <SourceContours.h>

#include <NqTriangulation/PolygonTriangulator.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace {

struct Layer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA 8-bit, only alpha is set

    nq::ImageInfo Describe() {
        nq::ImageInfo info;
        info.mWidth = width;
        info.mHeight = height;
        info.mRowBytes = width * 4;
        info.mData = pixels.data();
        return info;
    }
};

Layer MakeLayer(int width, int height, const std::function<bool(int, int)>& inside) {
    Layer layer{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            layer.pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = inside(x, y) ? 255 : 0;
        }
    }
    return layer;
}

// Concentric rings of 8 pixels' width around the image's centre.
Layer RingsLayer(int side) {
    return MakeLayer(side, side, [side](int x, int y) {
        const double r = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0);
        return static_cast<int>(r / 8.0) % 2 == 1;
    });
}

Layer HalftoneLayer(int width, int height) {
    return MakeLayer(width, height, [](int x, int y) { return !(x % 4 >= 1 && x % 4 <= 2 && y % 4 >= 1 && y % 4 <= 2); });
}

// Glyphs in cells of 16 x 24 pixels, chosen by a hash of the cell, with a
// space now and then: an "o" (ring with a hole), an "l" (bar), an "n"
// (arch), a "c" (open ring) and an "e" (ring with a bar and an opening).
Layer TextLayer(int width, int height) {
    return MakeLayer(width, height, [](int x, int y) {
        const int cx = x / 16, cy = y / 24;
        const double u = x % 16 - 7.5, v = y % 24 - 13.5;
        const uint32_t h = (static_cast<uint32_t>(cx) * 73856093u) ^ (static_cast<uint32_t>(cy) * 19349663u);
        const double r = std::hypot(u, v);
        const bool ring = r >= 3.5 && r <= 6.0;
        switch ((h >> 4) % 6) {
            case 0: return ring;
            case 1: return std::fabs(u) <= 1.5 && v >= -11.0 && v <= 6.0;
            case 2: return (ring && v <= 0.0) || ((std::fabs(u + 4.75) <= 1.25 || std::fabs(u - 4.75) <= 1.25) && v > 0.0 && v <= 6.0);
            case 3: return ring && !(u > 2.0 && std::fabs(v) < 2.5);
            case 4: return (ring && !(u > 2.0 && v > 0.5 && v < 3.5)) || (std::fabs(v) <= 1.0 && std::fabs(u) <= 5.0);
            default: return false;
        }
    });
}

void TraceRings(benchmark::State& state) {
    Layer layer = RingsLayer(static_cast<int>(state.range(0)));
    const nq::ImageInfo info = layer.Describe();
    size_t points = 0;
    for (auto _ : state) {
        const SourceContours contours = ExtractContoursByAlpha(info, 0.5f);
        points = contours.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(TraceRings)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void MeshLayer(benchmark::State& state, Layer layer) {
    const SourceContours contours = ExtractContoursByAlpha(layer.Describe(), 0.5f);
    size_t triangles = 0;
    for (auto _ : state) {
        const Mesh mesh = BuildContourMesh(contours, 0.0f, -20.0f, {true, true, true});
        triangles = mesh.indices.size() / 3;
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["outlines"] = static_cast<double>(contours.contours.size());
    state.counters["points"] = static_cast<double>(contours.points.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BuildRingsMesh(benchmark::State& state) { MeshLayer(state, RingsLayer(static_cast<int>(state.range(0)))); }
BENCHMARK(BuildRingsMesh)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// Width and height of the layer as the arguments.
void BuildHalftoneMesh(benchmark::State& state) {
    MeshLayer(state, HalftoneLayer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BuildHalftoneMesh)->Args({128, 128})->Args({256, 256})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BuildTextMesh(benchmark::State& state) {
    MeshLayer(state, TextLayer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BuildTextMesh)->Args({480, 270})->Args({960, 540})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void TraceHalftone(benchmark::State& state) {
    Layer layer = HalftoneLayer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const nq::ImageInfo info = layer.Describe();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExtractContoursByAlpha(info, 0.5f).points.size());
    }
}
BENCHMARK(TraceHalftone)->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The frames after the first of an unchanged layer: the seed surface comes
// from the frame cache after one hash over the pixels. The layer as the
// first argument (0 halftone, 1 text), 1920 x 1080.
void ReuseUnchangedLayer(benchmark::State& state) {
    Layer layer = state.range(0) == 0 ? HalftoneLayer(1920, 1080) : TextLayer(1920, 1080);
    const nq::ImageInfo info = layer.Describe();
    const SeedSurfaceSettings settings{false, 0.5f, 0.0f, -20.0f, {true, true, true}};
    SeedSurfaceCache cache;
    cache.Get(info, settings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Get(info, settings).mesh.indices.data());
        if (!cache.LastCallReused()) {
            state.SkipWithError("the unchanged layer was traced again");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(layer.pixels.size()));
}
BENCHMARK(ReuseUnchangedLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Triangulate(benchmark::State& state, const Clipper2Lib::PathsD& paths, bool delaunay) {
    Clipper2Lib::PathsD triangles;
    for (auto _ : state) {
        const Clipper2Lib::TriangulateResult result = Clipper2Lib::Triangulate(paths, 4, triangles, delaunay);
        if (result != Clipper2Lib::TriangulateResult::success) {
            state.SkipWithError("the triangulation failed");
            return;
        }
        benchmark::DoNotOptimize(triangles.data());
    }
    size_t points = 0;
    for (const Clipper2Lib::PathD& path : paths) {
        points += path.size();
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["triangles"] = static_cast<double>(triangles.size());
}

// A comb of n teeth: many reflex points. Delaunay as the second argument.
void TriangulateComb(benchmark::State& state) {
    const int teeth = static_cast<int>(state.range(0));
    Clipper2Lib::PathD comb{{0, 0}, {2.0 * teeth - 1.0, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        comb.push_back({2.0 * i + 1.0, 10});
        comb.push_back({2.0 * i, 10});
        if (i > 0) {
            comb.push_back({2.0 * i, 2});
            comb.push_back({2.0 * i - 1.0, 2});
        }
    }
    Triangulate(state, {comb}, state.range(1) != 0);
}
BENCHMARK(TriangulateComb)->ArgsProduct({{100, 1000, 4000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A circle of n points (radius n / 4, about 1.6 units between points).
void TriangulateCircle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Clipper2Lib::PathD circle(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        circle[static_cast<size_t>(i)] = {n / 4.0 * std::cos(a), n / 4.0 * std::sin(a)};
    }
    Triangulate(state, {circle}, state.range(1) != 0);
}
BENCHMARK(TriangulateCircle)
    ->ArgsProduct({{16000, 64000, 256000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A square with n square holes of side 2 on a grid of pitch 4.
void TriangulateHoles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const double side = 4.0 * columns + 2.0;
    Clipper2Lib::PathsD paths{{{0, 0}, {side, 0}, {side, side}, {0, side}}};
    for (int k = 0; k < n; ++k) {
        const double x = 2.0 + 4.0 * (k % columns), y = 2.0 + 4.0 * (k / columns);
        paths.push_back({{x, y}, {x, y + 2}, {x + 2, y + 2}, {x + 2, y}});
    }
    Triangulate(state, paths, state.range(1) != 0);
}
BENCHMARK(TriangulateHoles)->ArgsProduct({{1000, 4000, 16000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
