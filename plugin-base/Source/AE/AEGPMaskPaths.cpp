/*
 * Reads an effect's mask paths through the host's path query and path data suites. PathQuery
 * counts the paths and checks out one at a time as a Path. A Path answers whether it is open, how
 * many segments it has and what each vertex holds, and it hands out PathSegments. A PathSegment
 * keeps length-preparation data for one segment, which GetLength and EvalAtLength reuse. Every
 * host failure throws through NQ_AEGP_CHECK, and the destructors give back the outline and the
 * preparation data.
 */
#include <PluginBase/AE/AEGPMaskPaths.h>

#include "AEGPCall.h"

#include <PluginBase/AE/ErrorReportAE.h>

#include <cstring>
#include <utility>

namespace nq::AEGP {

// --- PathQuery ---------------------------------------------------------------

A_long PathQuery::GetNumPaths() const {
    A_long numPaths = 0;
    NQ_AEGP_CHECK(GetSuites().PathQuerySuite1()->PF_NumPaths(mEffectPtr, &numPaths),
                  "GetSuites().PathQuerySuite1()->PF_NumPaths(mEffectPtr, &numPaths)");
    return numPaths;
}

// This takes two host calls: first the index is turned into the path's ID, then that ID's outline
// is checked out for the given time. The returned Path checks the outline back in when it is
// destroyed.
Path PathQuery::GetPath(A_long index, A_long whatTime, A_long timeStep, A_u_long timeScale) const {
    const A_long ind = index;
    PF_PathID pathID = 0;
    NQ_AEGP_CHECK(GetSuites().PathQuerySuite1()->PF_PathInfo(mEffectPtr, ind, &pathID),
                  "GetSuites().PathQuerySuite1()->PF_PathInfo(mEffectPtr, ind, &pathID)");
    PF_PathOutlinePtr pathPtr = nullptr;
    NQ_AEGP_CHECK(
        GetSuites().PathQuerySuite1()->PF_CheckoutPath(mEffectPtr, pathID, whatTime, timeStep, timeScale, &pathPtr),
        "GetSuites().PathQuerySuite1()->PF_CheckoutPath( mEffectPtr, pathID, whatTime, timeStep, timeScale, "
        "&pathPtr)");
    return Path(mSuites, 1, mEffectPtr, pathID, pathPtr);
}

// --- Path --------------------------------------------------------------------

Path::~Path() {
    // A moved-from Path holds a null outline, so only the Path that currently holds the outline
    // checks it in.
    if (mPathOutlinePtr == nullptr) {
        return;
    }
    // FALSE is passed as the changed flag because Path's own calls only read the outline. The
    // check-in's result is not checked.
    ReportExceptionsAE(
        [&] { GetSuites().PathQuerySuite1()->PF_CheckinPath(mEffectPtr, mPathId, FALSE, mPathOutlinePtr); });
}

// The source's ID and outline are zeroed so its destructor returns early. mOwned moves to this
// object and is zeroed in the source.
Path::Path(Path&& other) noexcept
    : mSuites(other.mSuites), mOwned(std::exchange(other.mOwned, 0)), mEffectPtr(other.mEffectPtr),
      mPathId(std::exchange(other.mPathId, 0)), mPathOutlinePtr(std::exchange(other.mPathOutlinePtr, nullptr)) {}

bool Path::IsOpen() const {
    PF_Boolean isOpen = FALSE;
    NQ_AEGP_CHECK(GetSuites().PathDataSuite1()->PF_PathIsOpen(mEffectPtr, mPathOutlinePtr, &isOpen),
                  "GetSuites().PathDataSuite1()->PF_PathIsOpen( mEffectPtr, mPathOutlinePtr, &isOpen)");
    return isOpen != FALSE;
}

A_long Path::GetNumSegments() const {
    A_long numSegments = 0;
    NQ_AEGP_CHECK(GetSuites().PathDataSuite1()->PF_PathNumSegments(mEffectPtr, mPathOutlinePtr, &numSegments),
                  "GetSuites().PathDataSuite1()->PF_PathNumSegments( mEffectPtr, mPathOutlinePtr, &numSegments)");
    return numSegments;
}

PF_PathVertex Path::GetVertexInfo(A_long whichPoint) const {
    PF_PathVertex v;
    // Zeroed first so that any field the host leaves unwritten comes back as zero rather than
    // indeterminate.
    std::memset(&v, 0, sizeof(v));
    NQ_AEGP_CHECK(GetSuites().PathDataSuite1()->PF_PathVertexInfo(mEffectPtr, mPathOutlinePtr, whichPoint, &v),
                  "GetSuites().PathDataSuite1()->PF_PathVertexInfo( mEffectPtr, mPathOutlinePtr, whichPoint, &v)");
    return v;
}

// The preparation data is made once here and freed by the PathSegment's destructor. The segment
// keeps this Path's outline pointer, so it must be used and destroyed while this Path still holds
// the outline.
PathSegment Path::GetSegment(A_long whichSeg, A_long frequency) const {
    PF_PathSegPrepPtr lengthPrep = nullptr;
    NQ_AEGP_CHECK(GetSuites().PathDataSuite1()->PF_PathPrepareSegLength(mEffectPtr, mPathOutlinePtr, whichSeg,
                                                                       frequency, &lengthPrep),
                  "GetSuites().PathDataSuite1()->PF_PathPrepareSegLength( mEffectPtr, mPathOutlinePtr, whichSeg, "
                  "frequency, &lengthPrep)");
    return PathSegment(mSuites, 1, mEffectPtr, mPathOutlinePtr, whichSeg, lengthPrep);
}

// --- PathSegment -------------------------------------------------------------

PathSegment::~PathSegment() {
    ReportExceptionsAE([&] {
        GetSuites().PathDataSuite1()->PF_PathCleanupSegLength(mEffectPtr, mPathOutlinePtr, mWhichSeg,
                                                              &mPathSegPrepPtr);
    });
}

// Passes the preparation by address, which a const method could not do with a member. For the same
// reason EvalAtLength is not const either.
double PathSegment::GetLength() {
    PF_FpLong length = 0.0;
    NQ_AEGP_CHECK(GetSuites().PathDataSuite1()->PF_PathGetSegLength(mEffectPtr, mPathOutlinePtr, mWhichSeg,
                                                                   &mPathSegPrepPtr, &length),
                  "GetSuites().PathDataSuite1()->PF_PathGetSegLength( mEffectPtr, mPathOutlinePtr, mWhichSeg, "
                  "&mPathSegPrepPtr, &length)");
    return length;
}

// This call takes the preparation before the segment index, the reverse of PF_PathGetSegLength's
// argument order. The host writes the point straight into d.x and d.y.
PathPoint PathSegment::EvalAtLength(double length) {
    PathPoint d;
    NQ_AEGP_CHECK(GetSuites().PathDataSuite1()->PF_PathEvalSegLength(mEffectPtr, mPathOutlinePtr, &mPathSegPrepPtr,
                                                                    mWhichSeg, length, &d.x, &d.y),
                  "GetSuites().PathDataSuite1()->PF_PathEvalSegLength(mEffectPtr, mPathOutlinePtr, "
                  "&mPathSegPrepPtr, mWhichSeg, length, &d.x, &d.y)");
    return d;
}

}  // namespace nq::AEGP
