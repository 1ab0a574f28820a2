/*
 * Each of the three wrappers gives BufferPassWrapper its shader name, the name of its constants
 * block and the named buffer slots the shader reads and writes. AABBComputer drives them: the
 * triangle pass reads indexes and positions, and ReduceAABB shrinks boxes using CountConstants.
 */
#include <PluginBase/RenderUtils/AABBWrappers.h>

using Access = nq::BufferSlotDescription::Access;

ComputePointAABB::ComputePointAABB(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputePointAABB", 256, "ComputePointAABBConstants",
                        {{Access::Read, 0, 1, "_Positions"}, {Access::Write, 0, 2, "_OutPointAABBs"}}) {}

ComputePointAABB::~ComputePointAABB() = default;

ComputeTriangleAABB::ComputeTriangleAABB(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeTriangleAABB", 256, "ComputeTriangleAABBConstants",
                        {{Access::Read, 0, 1, "_Indexes"},
                         {Access::Read, 1, 2, "_Positions"},
                         {Access::Write, 0, 3, "_OutTriangleAABBs"}}) {}

ComputeTriangleAABB::~ComputeTriangleAABB() = default;

ReduceAABB::ReduceAABB(nq::render::Device& device)
    : BufferPassWrapper(device, "ReduceAABB", 256, "CountConstants",
                        {{Access::Read, 0, 1, "_InAABBData"}, {Access::Write, 0, 2, "_OutAABBMinMax"}}) {}

ReduceAABB::~ReduceAABB() = default;
