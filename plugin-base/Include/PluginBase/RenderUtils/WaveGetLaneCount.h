#pragma once

// Asks the GPU how many lanes its waves have: runs a one-thread kernel on the
// calling thread's queue and waits for it. The calling thread must hold a
// bound render context (CurrentThreadContextGuard); without one it fails with
// the device's missing-context error. Blocks until the GPU has answered.

#include <cstdint>

namespace nq {

namespace render {
class Device;
}

int32_t GetWaveLaneCount(render::Device& device);

}  // namespace nq
