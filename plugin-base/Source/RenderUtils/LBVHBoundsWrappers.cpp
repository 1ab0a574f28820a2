/*
 * Configures the GPU passes that LBVHBuilder::RecordBounds runs to compute node levels, the
 * maximum depth and per-band roots, and to process each band's roots by indirect dispatch. Each
 * constructor only hands its base a kernel name, a count, a constants block name and a list of
 * buffer slots (access, index, number, shader name). Passes dispatched once per internal node pass
 * 256 as the count, while those dispatched as a single 1 x 1 x 1 pass 1. Reads and writes are each
 * numbered from 0 in listing order. Each shader buffer name carries the same third number in every
 * wrapper, e.g. _InLBVHMaxDepth is always 6.
 */
#include <PluginBase/RenderUtils/LBVHBoundsWrappers.h>

using Access = nq::BufferSlotDescription::Access;

ComputeLBVHBoundsNodeLevels::ComputeLBVHBoundsNodeLevels(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHBoundsNodeLevels", 256, "LBVHBuildConstants",
                        {{Access::Write, 0, 1, "_InOutLBVHNodes"}, {Access::Write, 1, 5, "_OutLBVHNodeLevels"}}) {}

ComputeLBVHBoundsNodeLevels::~ComputeLBVHBoundsNodeLevels() = default;

// The two reset passes pass an empty constants name, and LBVHBuilder never calls SetConstants on
// them.
ComputeLBVHBoundsResetMaxDepth::ComputeLBVHBoundsResetMaxDepth(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHBoundsResetMaxDepth", 1, "",
                        {{Access::Write, 0, 2, "_InOutLBVHMaxDepth"}}) {}

ComputeLBVHBoundsResetMaxDepth::~ComputeLBVHBoundsResetMaxDepth() = default;

ComputeLBVHBoundsFindMaxDepth::ComputeLBVHBoundsFindMaxDepth(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHBoundsFindMaxDepth", 256, "LBVHBuildConstants",
                        {{Access::Read, 0, 9, "_InLBVHNodeLevels"}, {Access::Write, 0, 2, "_InOutLBVHMaxDepth"}}) {}

ComputeLBVHBoundsFindMaxDepth::~ComputeLBVHBoundsFindMaxDepth() = default;

ComputeLBVHBoundsResetRootCount::ComputeLBVHBoundsResetRootCount(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHBoundsResetRootCount", 1, "",
                        {{Access::Write, 0, 4, "_InOutLBVHRootCount"}}) {}

ComputeLBVHBoundsResetRootCount::~ComputeLBVHBoundsResetRootCount() = default;

// Reads the maximum depth and the node levels, and fills the root-id list and its count.
ComputeLBVHBoundsCollectRoots::ComputeLBVHBoundsCollectRoots(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHBoundsCollectRoots", 256, "LBVHBuildConstants",
                        {{Access::Read, 0, 6, "_InLBVHMaxDepth"},
                         {Access::Read, 1, 9, "_InLBVHNodeLevels"},
                         {Access::Write, 0, 3, "_OutLBVHRootNodeIds"},
                         {Access::Write, 1, 4, "_InOutLBVHRootCount"}}) {}

ComputeLBVHBoundsCollectRoots::~ComputeLBVHBoundsCollectRoots() = default;

// Builds the indirect arguments that RecordBounds then passes to DispatchIndirect on
// ComputeLBVHBoundsRangeInGroup.
ComputeLBVHBoundsBuildDispatchArgs::ComputeLBVHBoundsBuildDispatchArgs(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHBoundsBuildDispatchArgs", 1, "LBVHBuildConstants",
                        {{Access::Read, 0, 6, "_InLBVHMaxDepth"},
                         {Access::Read, 1, 8, "_InLBVHRootCount"},
                         {Access::Write, 0, 10, "_OutDispatchArgs"}}) {}

ComputeLBVHBoundsBuildDispatchArgs::~ComputeLBVHBoundsBuildDispatchArgs() = default;

ComputeLBVHBoundsRangeInGroup::ComputeLBVHBoundsRangeInGroup(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHBoundsRangeInGroup", 256, "LBVHBuildConstants",
                        {{Access::Read, 0, 6, "_InLBVHMaxDepth"},
                         {Access::Read, 1, 7, "_InLBVHRootNodeIds"},
                         {Access::Read, 2, 8, "_InLBVHRootCount"},
                         {Access::Write, 0, 1, "_InOutLBVHNodes"}}) {}

ComputeLBVHBoundsRangeInGroup::~ComputeLBVHBoundsRangeInGroup() = default;
