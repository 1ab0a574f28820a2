#pragma once

// The float output of a frame rendered through the in-process host, as an
// image the frame tests measure and save.

#include "FrameDeviceFixture.h"

#include <NqHost/SmartRender.h>

namespace frametest {

inline Image ImageOf(const nq::host::SmartRenderResult& result) {
    Image image;
    image.width = result.outputWidth;
    image.height = result.outputHeight;
    image.texels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    for (A_long y = 0; y < result.outputHeight; ++y) {
        for (A_long x = 0; x < result.outputWidth; ++x) {
            const PF_PixelFloat p = result.OutputPixel(x, y);
            image.texels.insert(image.texels.end(), {p.red, p.green, p.blue, p.alpha});
        }
    }
    return image;
}

}  // namespace frametest
