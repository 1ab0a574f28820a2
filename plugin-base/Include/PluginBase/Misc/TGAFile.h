#pragma once

// The framework's TGA writer: uncompressed 32-bit true colour, first row at
// the top, pixels as B, G, R, A bytes.

#include <PluginBase/ImageInfo.h>

#include <cstdint>
#include <filesystem>

namespace nq {

// One channel value as a byte. Integer channels are scaled to 0..255 (U16 by
// 65535, I16 by 32767, the host's 16-bit white being 32768), floating-point
// channels multiplied by 255; every result is truncated toward zero and
// clamped to 0..255, and NaN gives 0.
uint8_t ChannelToByte(const void* channel, ChannelFormat format);

// Writes RGBA and ARGB images; RGB and Alpha images fail with "Not
// implemented" (the file is then left empty). A file that cannot be opened
// fails with "Could not open file for writing "<path>".".
void SaveTGA(const ImageInfo& image, const std::filesystem::path& path);

}  // namespace nq
