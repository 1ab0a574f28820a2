#pragma once

// The render found nothing to render on: no Vulkan loader, no driver that
// accepts the instance, or no physical device of a kind the render takes.
// Callers that can live without a GPU (tests, a host probing the machine)
// catch this type instead of reading texts; every other failure of making a
// render stays an nq::RenderException or nq::Exception.

#include <PluginBase/Exception.h>

namespace nq::render {

class NoDeviceException : public RenderException {
public:
    using RenderException::RenderException;
};

}  // namespace nq::render
