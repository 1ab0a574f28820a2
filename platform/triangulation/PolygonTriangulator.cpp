// Triangulation of even-odd polygons on an integer grid.
//
// Every decision is an exact integer predicate: orientation in 128 bits on
// coordinates up to 2^60, in-circle in 128 bits on coordinates up to 2^29.
// The steps are bounded loops: cleaning and the intersection sweep are at
// most quadratic in the number of edges, bridging tries each ring vertex
// once per hole, ear clipping stops after a full pass without an ear, and
// the Delaunay flips stop at a fixed budget.

#include <NqTriangulation/PolygonTriangulator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace Clipper2Lib {
namespace {

using Int = int64_t;
using Wide = __int128;

constexpr Int kMaxGrid = Int{1} << 60;
constexpr Int kMaxDelaunayGrid = Int{1} << 29;

struct Point {
    Int x = 0;
    Int y = 0;
    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
};

using Ring = std::vector<Point>;

int Sign(Wide value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// > 0 when a, b, c turn counter-clockwise (y up).
int Orient(const Point& a, const Point& b, const Point& c) {
    return Sign(static_cast<Wide>(b.x - a.x) * (c.y - a.y) - static_cast<Wide>(b.y - a.y) * (c.x - a.x));
}

// > 0 when d lies strictly inside the circle through the counter-clockwise
// triangle a, b, c. Coordinates within kMaxDelaunayGrid.
int InCircle(const Point& a, const Point& b, const Point& c, const Point& d) {
    const Wide adx = a.x - d.x, ady = a.y - d.y;
    const Wide bdx = b.x - d.x, bdy = b.y - d.y;
    const Wide cdx = c.x - d.x, cdy = c.y - d.y;
    const Wide a2 = adx * adx + ady * ady;
    const Wide b2 = bdx * bdx + bdy * bdy;
    const Wide c2 = cdx * cdx + cdy * cdy;
    return Sign(a2 * (bdx * cdy - cdx * bdy) + b2 * (cdx * ady - adx * cdy) + c2 * (adx * bdy - bdx * ady));
}

// p collinear with a, b: whether it lies on the closed segment.
bool WithinSegment(const Point& a, const Point& b, const Point& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether the closed segments ab and cd share a point.
bool SegmentsMeet(const Point& a, const Point& b, const Point& c, const Point& d) {
    const int o1 = Orient(a, b, c), o2 = Orient(a, b, d);
    const int o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return true;
    }
    return (o1 == 0 && WithinSegment(a, b, c)) || (o2 == 0 && WithinSegment(a, b, d)) ||
           (o3 == 0 && WithinSegment(c, d, a)) || (o4 == 0 && WithinSegment(c, d, b));
}

bool InTriangleClosed(const Point& a, const Point& b, const Point& c, const Point& p) {
    return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0;
}

bool ToGrid(double value, double scale, Int& out) {
    if (!std::isfinite(value)) {
        return false;
    }
    const double scaled = value * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) > static_cast<double>(kMaxGrid)) {
        return false;
    }
    out = std::llround(scaled);
    return true;
}

// Whether b turns straight back towards a from a, b, c on one line: the
// two edges overlap and enclose nothing.
bool IsSpike(const Point& a, const Point& b, const Point& c) {
    if (Orient(a, b, c) != 0) {
        return false;
    }
    const Wide dot = static_cast<Wide>(b.x - a.x) * (c.x - b.x) + static_cast<Wide>(b.y - a.y) * (c.y - b.y);
    return dot <= 0;
}

// Drops repeated points and zero-width spikes, the closing repeat included.
// Points along a straight edge stay, so that triangles end on every given
// point of the boundary. What is left of a ring without area has fewer than
// three points.
Ring Clean(const Ring& input) {
    Ring ring;
    ring.reserve(input.size());
    for (const Point& p : input) {
        if (!ring.empty() && ring.back() == p) {
            continue;
        }
        ring.push_back(p);
        while (ring.size() >= 3 && IsSpike(ring[ring.size() - 3], ring[ring.size() - 2], ring.back())) {
            ring.erase(ring.end() - 2);
            if (ring.size() >= 2 && ring[ring.size() - 2] == ring.back()) {
                ring.pop_back();
            }
        }
    }
    // The seam: each round removes a point, so it ends.
    bool changed = true;
    while (changed && ring.size() >= 3) {
        changed = false;
        const size_t n = ring.size();
        if (ring[n - 1] == ring[0] || IsSpike(ring[n - 2], ring[n - 1], ring[0])) {
            ring.pop_back();
            changed = true;
        } else if (IsSpike(ring[n - 1], ring[0], ring[1])) {
            ring.erase(ring.begin());
            changed = true;
        }
    }
    if (ring.size() < 3) {
        ring.clear();
    }
    return ring;
}

struct Edge {
    Point a, b;
    Int minX, maxX, minY, maxY;
    size_t ring, index, ringSize;
};

// Whether any two edges of the rings cross, overlap or touch; neighbouring
// edges of one ring may share only their common end.
bool AnyEdgesMeet(const std::vector<Ring>& rings) {
    std::vector<Edge> edges;
    for (size_t r = 0; r < rings.size(); ++r) {
        const Ring& ring = rings[r];
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point& a = ring[i];
            const Point& b = ring[(i + 1) % ring.size()];
            edges.push_back({a, b, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y), r,
                             i, ring.size()});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.minX < r.minX; });
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        for (size_t j = i + 1; j < edges.size() && edges[j].minX <= e.maxX; ++j) {
            const Edge& f = edges[j];
            if (f.maxY < e.minY || f.minY > e.maxY) {
                continue;
            }
            if (e.ring == f.ring) {
                const size_t n = e.ringSize;
                if ((e.index + 1) % n == f.index || (f.index + 1) % n == e.index) {
                    continue;  // neighbours: without spikes they meet at their common end only
                }
            }
            if (SegmentsMeet(e.a, e.b, f.a, f.b)) {
                return true;
            }
        }
    }
    return false;
}

// p is on no edge of the ring (rings neither touch nor cross).
bool InsideRing(const Point& p, const Ring& ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[j];
        const Point& b = ring[i];
        if ((a.y > p.y) != (b.y > p.y)) {
            const int o = Orient(a, b, p);
            if (b.y > a.y ? o > 0 : o < 0) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// Orientation of a simple ring: the turn at its lowest-leftmost point, which
// is strictly convex (it cannot lie between two other points of a line).
int RingOrientation(const Ring& ring) {
    size_t k = 0;
    for (size_t i = 1; i < ring.size(); ++i) {
        if (ring[i].x < ring[k].x || (ring[i].x == ring[k].x && ring[i].y < ring[k].y)) {
            k = i;
        }
    }
    const size_t n = ring.size();
    return Orient(ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]);
}

// Whether the direction from v towards m leaves v into the region on the
// left of the ring (prev -> v -> next).
bool LocallyInside(const Point& prev, const Point& v, const Point& next, const Point& m) {
    const int turn = Orient(prev, v, next);
    if (turn > 0) {
        return Orient(v, next, m) > 0 && Orient(v, m, prev) > 0;
    }
    if (turn < 0) {
        return Orient(v, next, m) > 0 || Orient(v, m, prev) > 0;
    }
    // Straight on: the left half-plane. A spike back: no room.
    const Wide dot = static_cast<Wide>(v.x - prev.x) * (next.x - v.x) + static_cast<Wide>(v.y - prev.y) * (next.y - v.y);
    return dot > 0 && Orient(v, next, m) > 0;
}

// Whether the segment p-m meets any edge of the ring other than at p or m
// alone.
bool BridgeBlocked(const Point& p, const Point& m, const Ring& ring) {
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        const bool sharesEnd = a == p || a == m || b == p || b == m;
        if (sharesEnd) {
            // Meeting at the shared end is allowed, running along it is not.
            const Point& other = (a == p || a == m) ? b : a;
            if (other == p || other == m) {
                return true;  // the edge is the bridge itself
            }
            if (Orient(p, m, other) == 0 && WithinSegment(p, m, other)) {
                return true;
            }
            continue;
        }
        if (SegmentsMeet(p, m, a, b)) {
            return true;
        }
    }
    return false;
}

// Joins the hole (clockwise) to the ring (counter-clockwise) through a bridge
// from the hole's rightmost point to a ring point that sees it. Fails when no
// ring point does.
bool BridgeHole(Ring& ring, const Ring& hole, const std::vector<const Ring*>& otherHoles) {
    size_t mIndex = 0;
    for (size_t i = 1; i < hole.size(); ++i) {
        if (hole[i].x > hole[mIndex].x || (hole[i].x == hole[mIndex].x && hole[i].y < hole[mIndex].y)) {
            mIndex = i;
        }
    }
    const Point m = hole[mIndex];
    const Point& mPrev = hole[(mIndex + hole.size() - 1) % hole.size()];
    const Point& mNext = hole[(mIndex + 1) % hole.size()];

    std::vector<size_t> order(ring.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto distance = [&](size_t i) {
        const double dx = static_cast<double>(ring[i].x - m.x);
        const double dy = static_cast<double>(ring[i].y - m.y);
        return dx * dx + dy * dy;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return distance(l) < distance(r); });

    const size_t n = ring.size();
    for (const size_t i : order) {
        const Point& p = ring[i];
        if (!LocallyInside(ring[(i + n - 1) % n], p, ring[(i + 1) % n], m) || !LocallyInside(mPrev, m, mNext, p)) {
            continue;
        }
        if (BridgeBlocked(p, m, ring) || BridgeBlocked(p, m, hole)) {
            continue;
        }
        bool blocked = false;
        for (const Ring* other : otherHoles) {
            if (BridgeBlocked(p, m, *other)) {
                blocked = true;
                break;
            }
        }
        if (blocked) {
            continue;
        }
        Ring merged;
        merged.reserve(ring.size() + hole.size() + 2);
        merged.insert(merged.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        for (size_t k = 0; k <= hole.size(); ++k) {
            merged.push_back(hole[(mIndex + k) % hole.size()]);
        }
        merged.insert(merged.end(), ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end());
        ring = std::move(merged);
        return true;
    }
    return false;
}

struct Triangle {
    Point p[3];
};

// Ear clipping of a counter-clockwise, weakly simple ring (bridges run twice,
// in opposite directions). Fails when a full pass finds neither an ear nor a
// flat point to drop.
bool ClipEars(const Ring& ring, std::vector<Triangle>& triangles) {
    const size_t n = ring.size();
    std::vector<size_t> prev(n), next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<char> active(n, 1);
    std::vector<char> listed(n, 0);
    std::vector<size_t> reflex;  // may hold stale entries; checked on use
    const auto turn = [&](size_t i) { return Orient(ring[prev[i]], ring[i], ring[next[i]]); };
    const auto noteReflex = [&](size_t i) {
        if (!listed[i] && turn(i) <= 0) {
            listed[i] = 1;
            reflex.push_back(i);
        }
    };
    for (size_t i = 0; i < n; ++i) {
        noteReflex(i);
    }
    const auto isEar = [&](size_t i) {
        const Point& a = ring[prev[i]];
        const Point& b = ring[i];
        const Point& c = ring[next[i]];
        if (Orient(a, b, c) <= 0) {
            return false;
        }
        for (const size_t j : reflex) {
            if (!active[j] || j == prev[i] || j == i || j == next[i]) {
                continue;
            }
            const Point& p = ring[j];
            if (p == a || p == b || p == c) {
                continue;
            }
            if (InTriangleClosed(a, b, c, p)) {
                return false;
            }
        }
        return true;
    };
    const auto remove = [&](size_t i) {
        active[i] = 0;
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    };

    size_t remaining = n;
    size_t current = 0;
    size_t stalled = 0;
    while (remaining > 3) {
        if (stalled >= remaining) {
            // No ear in a full pass: drop a point where the ring runs flat
            // (it encloses nothing), else give up.
            size_t flat = current;
            bool found = false;
            for (size_t k = 0; k < remaining; ++k, flat = next[flat]) {
                if (turn(flat) == 0) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return false;
            }
            const size_t before = prev[flat];
            const size_t after = next[flat];
            remove(flat);
            --remaining;
            noteReflex(before);
            noteReflex(after);
            current = after;
            stalled = 0;
            continue;
        }
        if (isEar(current)) {
            triangles.push_back({{ring[prev[current]], ring[current], ring[next[current]]}});
            const size_t before = prev[current];
            const size_t after = next[current];
            remove(current);
            --remaining;
            noteReflex(before);
            noteReflex(after);
            current = after;
            stalled = 0;
        } else {
            current = next[current];
            ++stalled;
        }
        if (reflex.size() > 2 * n + 16) {
            std::erase_if(reflex, [&](size_t j) {
                const bool keep = active[j] && turn(j) <= 0;
                if (!keep) {
                    listed[j] = 0;
                }
                return !keep;
            });
        }
    }
    const size_t a = prev[current], c = next[current];
    const int last = Orient(ring[a], ring[current], ring[c]);
    if (last < 0) {
        return false;
    }
    if (last > 0) {
        triangles.push_back({{ring[a], ring[current], ring[c]}});
    }
    return true;
}

struct PointHash {
    size_t operator()(const Point& p) const noexcept {
        const uint64_t h = static_cast<uint64_t>(p.x) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(p.y) + 0x632BE59BD9B4E019ull);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

uint64_t EdgeKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
}

// Lawson flips towards the constrained Delaunay triangulation: an edge that
// is no path edge is flipped while the opposite corner of its neighbour lies
// inside the circumcircle. Fails when the flip budget runs out.
bool DelaunayFlips(std::vector<Triangle>& triangles, const std::vector<Ring>& paths) {
    std::unordered_map<Point, uint32_t, PointHash> ids;
    std::vector<Point> points;
    const auto id = [&](const Point& p) {
        const auto [it, added] = ids.emplace(p, static_cast<uint32_t>(points.size()));
        if (added) {
            points.push_back(p);
        }
        return it->second;
    };
    struct Tri {
        uint32_t v[3];
    };
    std::vector<Tri> tris;
    tris.reserve(triangles.size());
    for (const Triangle& t : triangles) {
        tris.push_back({{id(t.p[0]), id(t.p[1]), id(t.p[2])}});
    }
    std::unordered_map<uint64_t, char> constrained;
    for (const Ring& ring : paths) {
        for (size_t i = 0; i < ring.size(); ++i) {
            constrained[EdgeKey(id(ring[i]), id(ring[(i + 1) % ring.size()]))] = 1;
        }
    }
    struct Sides {
        int32_t t[2] = {-1, -1};
        int count = 0;
    };
    std::unordered_map<uint64_t, Sides> sides;
    for (size_t t = 0; t < tris.size(); ++t) {
        for (int k = 0; k < 3; ++k) {
            Sides& s = sides[EdgeKey(tris[t].v[k], tris[t].v[(k + 1) % 3])];
            if (s.count < 2) {
                s.t[s.count] = static_cast<int32_t>(t);
            }
            ++s.count;
        }
    }
    std::vector<uint64_t> pending;
    for (const auto& [key, s] : sides) {
        if (s.count == 2 && !constrained.count(key)) {
            pending.push_back(key);
        }
    }
    const auto replace = [&](uint64_t key, int32_t from, int32_t to) {
        Sides& s = sides[key];
        for (int32_t& t : s.t) {
            if (t == from) {
                t = to;
            }
        }
    };
    // Lawson's flips end on their own; the budget only guards the bound.
    const uint64_t budget = 4 * static_cast<uint64_t>(tris.size()) * static_cast<uint64_t>(tris.size()) + 1024;
    uint64_t flips = 0;
    while (!pending.empty()) {
        const uint64_t key = pending.back();
        pending.pop_back();
        const auto found = sides.find(key);
        if (found == sides.end() || found->second.count != 2 || constrained.count(key)) {
            continue;
        }
        const int32_t t1 = found->second.t[0];
        const int32_t t2 = found->second.t[1];
        const uint32_t e0 = static_cast<uint32_t>(key >> 32), e1 = static_cast<uint32_t>(key);
        // t1 as (a, b, c) with a -> b the shared edge, t2 as (b, a, d).
        int k1 = 0;
        while (k1 < 3 && !((tris[t1].v[k1] == e0 || tris[t1].v[k1] == e1) &&
                           (tris[t1].v[(k1 + 1) % 3] == e0 || tris[t1].v[(k1 + 1) % 3] == e1))) {
            ++k1;
        }
        int k2 = 0;
        while (k2 < 3 && !((tris[t2].v[k2] == e0 || tris[t2].v[k2] == e1) &&
                           (tris[t2].v[(k2 + 1) % 3] == e0 || tris[t2].v[(k2 + 1) % 3] == e1))) {
            ++k2;
        }
        if (k1 == 3 || k2 == 3) {
            continue;
        }
        const uint32_t a = tris[t1].v[k1], b = tris[t1].v[(k1 + 1) % 3], c = tris[t1].v[(k1 + 2) % 3];
        const uint32_t d = tris[t2].v[(k2 + 2) % 3];
        if (tris[t2].v[k2] != b || c == d) {
            continue;  // not two triangles on opposite sides
        }
        const Point &pa = points[a], &pb = points[b], &pc = points[c], &pd = points[d];
        if (InCircle(pa, pb, pc, pd) <= 0) {
            continue;
        }
        // Only a strictly convex quadrilateral a, d, b, c can flip.
        if (Orient(pc, pd, pa) >= 0 || Orient(pc, pd, pb) <= 0) {
            continue;
        }
        if (++flips > budget) {
            return false;
        }
        tris[t1] = {{a, d, c}};
        tris[t2] = {{d, b, c}};
        sides.erase(key);
        Sides& diagonal = sides[EdgeKey(c, d)];
        diagonal.t[0] = t1;
        diagonal.t[1] = t2;
        diagonal.count = 2;
        replace(EdgeKey(a, d), t2, t1);
        replace(EdgeKey(b, c), t1, t2);
        for (const uint64_t edge : {EdgeKey(a, d), EdgeKey(d, b), EdgeKey(b, c), EdgeKey(c, a)}) {
            pending.push_back(edge);
        }
    }
    for (size_t t = 0; t < tris.size(); ++t) {
        triangles[t] = {{points[tris[t].v[0]], points[tris[t].v[1]], points[tris[t].v[2]]}};
    }
    return true;
}

TriangulateResult TriangulateGrid(const PathsD& paths, int decimalPlaces, PathsD& solution, bool useDelaunay) {
    const int places = std::clamp(decimalPlaces, 0, 8);
    const double scale = std::pow(10.0, places);
    std::vector<Ring> rings;
    for (const PathD& path : paths) {
        Ring ring;
        ring.reserve(path.size());
        for (const PointD& point : path) {
            Point p;
            if (!ToGrid(point.x, scale, p.x) || !ToGrid(point.y, scale, p.y)) {
                return TriangulateResult::fail;
            }
            if (useDelaunay && (std::max(std::abs(p.x), std::abs(p.y)) > kMaxDelaunayGrid)) {
                return TriangulateResult::fail;
            }
            ring.push_back(p);
        }
        ring = Clean(ring);
        if (!ring.empty()) {
            rings.push_back(std::move(ring));
        }
    }
    if (rings.empty()) {
        return TriangulateResult::no_polygons;
    }
    if (AnyEdgesMeet(rings)) {
        return TriangulateResult::paths_intersect;
    }

    // Nesting: how many rings hold each ring, and the innermost one that does.
    const size_t count = rings.size();
    struct Box {
        Int minX, minY, maxX, maxY;
    };
    std::vector<Box> boxes(count);
    for (size_t r = 0; r < count; ++r) {
        Box box{rings[r][0].x, rings[r][0].y, rings[r][0].x, rings[r][0].y};
        for (const Point& p : rings[r]) {
            box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x), std::max(box.maxY, p.y)};
        }
        boxes[r] = box;
    }
    std::vector<size_t> depth(count, 0);
    std::vector<std::vector<size_t>> holders(count);
    for (size_t r = 0; r < count; ++r) {
        const Point& p = rings[r][0];
        for (size_t o = 0; o < count; ++o) {
            const Box& b = boxes[o];
            if (o != r && p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY && InsideRing(p, rings[o])) {
                ++depth[r];
                holders[r].push_back(o);
            }
        }
    }
    std::vector<std::vector<size_t>> holesOf(count);
    for (size_t r = 0; r < count; ++r) {
        if (depth[r] % 2 == 1) {
            for (const size_t o : holders[r]) {
                if (depth[o] + 1 == depth[r]) {
                    holesOf[o].push_back(r);
                }
            }
        }
    }

    std::vector<Triangle> triangles;
    for (size_t r = 0; r < count; ++r) {
        if (depth[r] % 2 == 1) {
            continue;
        }
        Ring outer = rings[r];
        if (RingOrientation(outer) < 0) {
            std::reverse(outer.begin(), outer.end());
        }
        std::vector<Ring> holes;
        for (const size_t h : holesOf[r]) {
            holes.push_back(rings[h]);
            if (RingOrientation(holes.back()) > 0) {
                std::reverse(holes.back().begin(), holes.back().end());
            }
        }
        const auto maxX = [](const Ring& ring) {
            Int x = ring[0].x;
            for (const Point& p : ring) {
                x = std::max(x, p.x);
            }
            return x;
        };
        std::sort(holes.begin(), holes.end(), [&](const Ring& l, const Ring& rr) { return maxX(l) > maxX(rr); });
        for (size_t h = 0; h < holes.size(); ++h) {
            std::vector<const Ring*> others;
            for (size_t k = h + 1; k < holes.size(); ++k) {
                others.push_back(&holes[k]);
            }
            if (!BridgeHole(outer, holes[h], others)) {
                return TriangulateResult::fail;
            }
        }
        if (!ClipEars(outer, triangles)) {
            return TriangulateResult::fail;
        }
    }
    if (useDelaunay && !DelaunayFlips(triangles, rings)) {
        return TriangulateResult::fail;
    }
    solution.reserve(triangles.size());
    for (const Triangle& t : triangles) {
        PathD path;
        for (const Point& p : t.p) {
            path.push_back({static_cast<double>(p.x) / scale, static_cast<double>(p.y) / scale});
        }
        solution.push_back(std::move(path));
    }
    return TriangulateResult::success;
}

}  // namespace

TriangulateResult Triangulate(const PathsD& paths, int decimalPlaces, PathsD& solution, bool useDelaunay) {
    solution.clear();
    try {
        const TriangulateResult result = TriangulateGrid(paths, decimalPlaces, solution, useDelaunay);
        if (result != TriangulateResult::success) {
            solution.clear();
        }
        return result;
    } catch (...) {
        solution.clear();
        return TriangulateResult::fail;
    }
}

}  // namespace Clipper2Lib
