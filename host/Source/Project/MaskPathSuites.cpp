/*
 * Implements the path query and path data suites over the project model's masks. A plug-in counts
 * and identifies the masks on its effect's layer and checks one out for an outline handle. Through
 * that handle it reads openness, vertices, segments and arc lengths until it checks the handle
 * back in. Segments are cubic Beziers between consecutive vertices, and a closed mask also joins
 * its last vertex back to the first. Arc length comes from a preparation of cumulative lengths,
 * sampled at evenly spaced Bezier parameters, that the plug-in can build and dispose of itself or
 * leave the host to build for each call.
 */
#include "ProjectSuitesCommon.h"
#include "ProjectSuitesImpl.h"

#include <algorithm>
#include <cmath>

namespace nq::host {

namespace {

using detail::kBadParam;
using detail::kInvalid;
using detail::ProjectCall;

// Sampling of a segment when the caller brings no length preparation.
constexpr A_long kDefaultFrequency = 100;
// Caller frequencies are clamped to 1 through this bound, so a preparation has at most 10001
// samples.
constexpr A_long kMaxFrequency = 10000;

struct Segment {
    // Four control points, each as x then y.
    double p[4][2];
};

// Example: 4 vertices give 4 segments when the mask is closed (the last returns to vertex 0) and 3
// when open; fewer than 2 vertices give none.
A_long NumSegments(const ProjectMask& mask) {
    const auto n = static_cast<A_long>(mask.vertices.size());
    if (n < 2) {
        return 0;
    }
    return mask.open ? n - 1 : n;
}

// Cubic Bezier from vertex `which` (with its out tangent) to the next
// vertex (with its in tangent).
Segment SegmentOf(const ProjectMask& mask, A_long which) {
    const MaskVertex& a = mask.vertices[static_cast<std::size_t>(which)];
    // The modulo wraps the closing segment of a closed mask to vertex 0. Tangents are stored
    // relative to their vertex, hence the additions.
    const MaskVertex& b = mask.vertices[static_cast<std::size_t>(which + 1) % mask.vertices.size()];
    return {{{a.x, a.y}, {a.x + a.outX, a.y + a.outY}, {b.x + b.inX, b.y + b.inY}, {b.x, b.y}}};
}

std::array<double, 2> Evaluate(const Segment& s, double t) {
    const double u = 1.0 - t;
    // Bernstein weights of the cubic; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double w[4] = {u * u * u, 3.0 * u * u * t, 3.0 * u * t * t, t * t * t};
    std::array<double, 2> point{0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        point[0] += w[i] * s.p[i][0];
        point[1] += w[i] * s.p[i][1];
    }
    return point;
}

std::unique_ptr<ProjectModel::SegmentPrep> Prepare(const ProjectMask& mask, A_long which, A_long frequency) {
    auto prep = std::make_unique<ProjectModel::SegmentPrep>();
    prep->frequency = std::clamp<A_long>(frequency, 1, kMaxFrequency);
    const Segment segment = SegmentOf(mask, which);
    double length = 0.0;
    // frequency + 1 samples at t = i / frequency, so lengths[0] is 0 and lengths.back() is the
    // polyline length; frequency 1 measures only the chord.
    for (A_long i = 0; i <= prep->frequency; ++i) {
        const auto point = Evaluate(segment, static_cast<double>(i) / prep->frequency);
        if (i > 0) {
            const auto& last = prep->points.back();
            length += std::hypot(point[0] - last[0], point[1] - last[1]);
        }
        prep->points.push_back(point);
        prep->lengths.push_back(length);
    }
    return prep;
}

template <class Body>
A_Err PathCall(const char* name, PF_PathOutlinePtr pathP, Body&& body) {
    return ProjectCall(name, [&](ProjectModel& model) -> A_Err {
        // An outline handle with no checkout is refused as invalid before body runs.
        ProjectModel::PathCheckout* checkout = model.FindCheckout(pathP);
        if (checkout == nullptr) {
            return kInvalid;
        }
        return body(model, *checkout->mask);
    });
}

PF_Err NumPaths(PF_ProgPtr effect_ref, A_long* num_pathsPL) {
    return ProjectCall("PF_NumPaths", [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = model.FindEffectLayer(effect_ref);
        if (layer == nullptr || num_pathsPL == nullptr) {
            return kBadParam;
        }
        *num_pathsPL = static_cast<A_long>(layer->masks.size());
        return A_Err_NONE;
    });
}

PF_Err PathInfo(PF_ProgPtr effect_ref, A_long indexL, PF_PathID* unique_idP) {
    return ProjectCall("PF_PathInfo", [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = model.FindEffectLayer(effect_ref);
        if (layer == nullptr || unique_idP == nullptr) {
            return kBadParam;
        }
        if (indexL < 0 || static_cast<std::size_t>(indexL) >= layer->masks.size()) {
            return kInvalid;
        }
        *unique_idP = layer->masks[static_cast<std::size_t>(indexL)].id;
        return A_Err_NONE;
    });
}

// The time arguments are ignored, so the outline is the layer's stored mask whatever time is asked
// for.
PF_Err CheckoutPath(PF_ProgPtr effect_ref, PF_PathID unique_id, A_long, A_long, A_u_long, PF_PathOutlinePtr* pathPP) {
    return ProjectCall("PF_CheckoutPath", [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = model.FindEffectLayer(effect_ref);
        if (layer == nullptr || pathPP == nullptr) {
            return kBadParam;
        }
        for (const ProjectMask& mask : layer->masks) {
            if (mask.id == unique_id) {
                *pathPP = model.Checkout(*layer, mask);
                return A_Err_NONE;
            }
        }
        return kInvalid;
    });
}

PF_Err CheckinPath(PF_ProgPtr, PF_PathID unique_id, PF_Boolean, PF_PathOutlinePtr pathP) {
    return ProjectCall("PF_CheckinPath", [&](ProjectModel& model) -> A_Err {
        // The model refuses a handle that is not checked out or does not match the id, and that
        // misuse is noted.
        if (!model.Checkin(pathP, unique_id)) {
            model.NoteMisuse("PF_CheckinPath of a path that is not checked out");
            return kInvalid;
        }
        return A_Err_NONE;
    });
}

PF_Err PathIsOpen(PF_ProgPtr, PF_PathOutlinePtr pathP, PF_Boolean* openPB) {
    return PathCall("PF_PathIsOpen", pathP, [&](ProjectModel&, const ProjectMask& mask) -> A_Err {
        if (openPB == nullptr) {
            return kBadParam;
        }
        *openPB = mask.open ? TRUE : FALSE;
        return A_Err_NONE;
    });
}

PF_Err PathNumSegments(PF_ProgPtr, PF_PathOutlinePtr pathP, A_long* num_segmentsPL) {
    return PathCall("PF_PathNumSegments", pathP, [&](ProjectModel&, const ProjectMask& mask) -> A_Err {
        if (num_segmentsPL == nullptr) {
            return kBadParam;
        }
        *num_segmentsPL = NumSegments(mask);
        return A_Err_NONE;
    });
}

PF_Err PathVertexInfo(PF_ProgPtr, PF_PathOutlinePtr pathP, A_long which_pointL, PF_PathVertex* vertexP) {
    return PathCall("PF_PathVertexInfo", pathP, [&](ProjectModel&, const ProjectMask& mask) -> A_Err {
        if (vertexP == nullptr || which_pointL < 0 ||
            static_cast<std::size_t>(which_pointL) >= mask.vertices.size()) {
            return kInvalid;
        }
        const MaskVertex& v = mask.vertices[static_cast<std::size_t>(which_pointL)];
        *vertexP = {v.x, v.y, v.inX, v.inY, v.outX, v.outY};
        return A_Err_NONE;
    });
}

PF_Err PathPrepareSegLength(PF_ProgPtr, PF_PathOutlinePtr pathP, A_long which_segL, A_long frequencyL,
                            PF_PathSegPrepPtr* lengthPrepPP) {
    return PathCall("PF_PathPrepareSegLength", pathP, [&](ProjectModel& model, const ProjectMask& mask) -> A_Err {
        // Segment indices run from 0 to NumSegments - 1, so a mask with fewer than 2 vertices has
        // no valid index.
        if (lengthPrepPP == nullptr || which_segL < 0 || which_segL >= NumSegments(mask)) {
            return kInvalid;
        }
        *lengthPrepPP = model.NewSegmentPrep(Prepare(mask, which_segL, frequencyL));
        return A_Err_NONE;
    });
}

// The preparation of the call, or a temporary one when the caller has none.
const ProjectModel::SegmentPrep* PrepFor(ProjectModel& model, const ProjectMask& mask, A_long which,
                                         PF_PathSegPrepPtr* prepP, std::unique_ptr<ProjectModel::SegmentPrep>& own) {
    // A handle the model does not know gives null, which callers report as invalid. Without a
    // handle, a temporary preparation at kDefaultFrequency is built, and `own` frees it when the
    // call ends.
    if (prepP != nullptr && *prepP != nullptr) {
        return model.FindSegmentPrep(*prepP);
    }
    own = Prepare(mask, which, kDefaultFrequency);
    return own.get();
}

PF_Err PathGetSegLength(PF_ProgPtr, PF_PathOutlinePtr pathP, A_long which_segL, PF_PathSegPrepPtr* length_prepP0,
                        PF_FpLong* lengthPF) {
    return PathCall("PF_PathGetSegLength", pathP, [&](ProjectModel& model, const ProjectMask& mask) -> A_Err {
        if (lengthPF == nullptr || which_segL < 0 || which_segL >= NumSegments(mask)) {
            return kInvalid;
        }
        std::unique_ptr<ProjectModel::SegmentPrep> own;
        const ProjectModel::SegmentPrep* prep = PrepFor(model, mask, which_segL, length_prepP0, own);
        if (prep == nullptr) {
            return kInvalid;
        }
        *lengthPF = prep->lengths.back();
        return A_Err_NONE;
    });
}

PF_Err PathEvalSegLength(PF_ProgPtr, PF_PathOutlinePtr pathP, PF_PathSegPrepPtr* length_prepPP0, A_long which_segL,
                         PF_FpLong lengthF, PF_FpLong* xPF, PF_FpLong* yPF) {
    return PathCall("PF_PathEvalSegLength", pathP, [&](ProjectModel& model, const ProjectMask& mask) -> A_Err {
        if (xPF == nullptr || yPF == nullptr || which_segL < 0 || which_segL >= NumSegments(mask)) {
            return kInvalid;
        }
        std::unique_ptr<ProjectModel::SegmentPrep> own;
        const ProjectModel::SegmentPrep* prep = PrepFor(model, mask, which_segL, length_prepPP0, own);
        if (prep == nullptr) {
            return kInvalid;
        }
        // Lengths outside the segment are clamped to its start or end point.
        const double length = std::clamp(lengthF, 0.0, prep->lengths.back());
        const auto upper = std::lower_bound(prep->lengths.begin(), prep->lengths.end(), length);
        // lower_bound finds the first sample at or past the length, and i is at least 1 so i - 1
        // is valid. Example: lengths 0, 5 and 10 with length 7 give i = 2 and f = 0.4, so the
        // point lies 40% of the way from sample 1 to sample 2.
        const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(upper - prep->lengths.begin(), 1));
        const double span = prep->lengths[i] - prep->lengths[i - 1];
        // A zero-length span, such as one where the curve stays on a single point, returns the
        // earlier sample instead of dividing by zero.
        const double f = span > 0.0 ? (length - prep->lengths[i - 1]) / span : 0.0;
        *xPF = prep->points[i - 1][0] + f * (prep->points[i][0] - prep->points[i - 1][0]);
        *yPF = prep->points[i - 1][1] + f * (prep->points[i][1] - prep->points[i - 1][1]);
        return A_Err_NONE;
    });
}

PF_Err PathCleanupSegLength(PF_ProgPtr, PF_PathOutlinePtr, A_long, PF_PathSegPrepPtr* lengthPrepPP) {
    return ProjectCall("PF_PathCleanupSegLength", [&](ProjectModel& model) -> A_Err {
        if (lengthPrepPP == nullptr) {
            return kBadParam;
        }
        // A null preparation counts as nothing to dispose of, and either way the caller's pointer
        // ends null.
        if (*lengthPrepPP != nullptr && !model.DisposeSegmentPrep(*lengthPrepPP)) {
            model.NoteMisuse("PF_PathCleanupSegLength of an unknown preparation");
            return kInvalid;
        }
        *lengthPrepPP = nullptr;
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterMaskPathSuites(SuiteRegistry& suites) {
    // Function-local statics, so the tables stay valid for as long as the registry can hand them
    // out.
    static const PF_PathQuerySuite1 query{NumPaths, PathInfo, CheckoutPath, CheckinPath};
    static const PF_PathDataSuite1 data{PathIsOpen,       PathNumSegments,   PathVertexInfo,      PathPrepareSegLength,
                                        PathGetSegLength, PathEvalSegLength, PathCleanupSegLength};
    suites.Register(kPFPathQuerySuite, kPFPathQuerySuiteVersion1, &query);
    suites.Register(kPFPathDataSuite, kPFPathDataSuiteVersion1, &data);
}

}  // namespace nq::host
