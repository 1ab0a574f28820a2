#pragma once

// Mask outlines of the effect's layer, read through the host's path query
// and path data suites. A Path stays checked out until it is destroyed; a
// PathSegment uses its path's outline, so it goes before its Path.

#include <PluginBase/AE/AEGPObjects.h>

#include <AE_PathSuites.h>

namespace nq::AEGP {

struct PathPoint {
    double x = 0.0;
    double y = 0.0;
};

// Length preparation of one segment; cleaned up when destroyed.
class PathSegment {
public:
    PathSegment(Suites* suites, int32_t owned, PF_ProgPtr effectPtr, PF_PathOutlinePtr pathOutlinePtr,
                A_long whichSeg, PF_PathSegPrepPtr pathSegPrepPtr)
        : mSuites(suites), mOwned(owned), mEffectPtr(effectPtr), mPathOutlinePtr(pathOutlinePtr),
          mWhichSeg(whichSeg), mPathSegPrepPtr(pathSegPrepPtr) {}
    ~PathSegment();
    PathSegment(const PathSegment&) = delete;
    PathSegment& operator=(const PathSegment&) = delete;

    double GetLength();
    PathPoint EvalAtLength(double length);

    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    PF_ProgPtr mEffectPtr;
    PF_PathOutlinePtr mPathOutlinePtr;
    A_long mWhichSeg;
    PF_PathSegPrepPtr mPathSegPrepPtr;
};

// A checked-out mask outline; checked in (unchanged) when destroyed.
class Path {
public:
    Path(Suites* suites, int32_t owned, PF_ProgPtr effectPtr, PF_PathID pathId, PF_PathOutlinePtr pathOutlinePtr)
        : mSuites(suites), mOwned(owned), mEffectPtr(effectPtr), mPathId(pathId), mPathOutlinePtr(pathOutlinePtr) {}
    ~Path();
    // The source is left holding nothing, so only the new object checks in.
    Path(Path&& other) noexcept;
    Path& operator=(Path&&) = delete;
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    bool IsOpen() const;
    A_long GetNumSegments() const;
    PF_PathVertex GetVertexInfo(A_long whichPoint) const;
    PathSegment GetSegment(A_long whichSeg, A_long frequency) const;

    bool IsEmpty() const { return mPathOutlinePtr == nullptr; }
    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    PF_ProgPtr mEffectPtr;
    PF_PathID mPathId;
    PF_PathOutlinePtr mPathOutlinePtr;
};

// The masks of the effect's layer.
class PathQuery {
public:
    PathQuery(Suites* suites, int32_t owned, PF_ProgPtr effectPtr)
        : mSuites(suites), mOwned(owned), mEffectPtr(effectPtr) {}

    A_long GetNumPaths() const;
    Path GetPath(A_long index, A_long whatTime, A_long timeStep, A_u_long timeScale) const;

    AEGP_SuiteHandler& GetSuites() const { return mSuites->GetSuiteHandler(); }

private:
    Suites* mSuites;
    [[maybe_unused]] int32_t mOwned;
    PF_ProgPtr mEffectPtr;
};

}  // namespace nq::AEGP
