/*
 * Converts an image's pixels to 8-bit BGRA and writes them as an uncompressed true-colour TGA
 * file. ChannelToByte reads one channel in any supported format and scales it to 0..255 through
 * ScaledToByte. SaveTGA opens and truncates the file, checks the image, builds the 18-byte header,
 * then walks the rows by mRowBytes and reorders each pixel's channels into B, G, R, A before
 * writing the header and then the pixels. RGB and Alpha images throw after the file has already
 * been opened and truncated.
 */
#include <PluginBase/Misc/TGAFile.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/HalfFloat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace nq {

namespace {

// Copying the bytes out means a channel pointer needs no alignment for T.
template <typename T>
T Read(const void* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Truncated toward zero and clamped, so that values outside 0..1 keep their
// nearest end instead of wrapping around, and NaN is dark.
uint8_t ScaledToByte(double value) {
    // The negated comparison is false for NaN as well as for zero and negatives, so NaN goes to 0.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 255.0) {
        return 255;
    }
    return static_cast<uint8_t>(value);
}

// TGA header fields are little-endian, so the low byte is written first.
void PutLE16(uint8_t* target, uint32_t value) {
    target[0] = static_cast<uint8_t>(value & 0xFF);
    target[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

uint8_t ChannelToByte(const void* channel, ChannelFormat format) {
    switch (format) {
    case ChannelFormat::U8: return Read<uint8_t>(channel);
    // For example, 65535 gives 255.0, so 255, and 32768 gives about 127.5, truncated to 127.
    case ChannelFormat::U16: return ScaledToByte(Read<uint16_t>(channel) * 255.0 / 65535.0);
    case ChannelFormat::I16: return ScaledToByte(Read<uint16_t>(channel) * 255.0 / 32767.0);
    // A half value of 1.0 gives 255, and 0.5 gives 127.5, truncated to 127.
    case ChannelFormat::F16: return ScaledToByte(static_cast<double>(HalfToFloat(Read<uint16_t>(channel))) * 255.0);
    case ChannelFormat::F32: return ScaledToByte(static_cast<double>(Read<float>(channel)) * 255.0);
    }
    // Reached only for a format value outside the listed cases, because every case returns.
    NQ_THROW("Unknown channel format {}", static_cast<int32_t>(format));
}

void SaveTGA(const ImageInfo& image, const std::filesystem::path& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        NQ_THROW("Could not open file for writing \"{}\".", path.string());
    }
    if (image.mPixelChannels == PixelChannels::RGB || image.mPixelChannels == PixelChannels::Alpha) {
        NQ_THROW("Not implemented");
    }
    // A zero-sized image may have null data, and then only the header is written.
    if (image.mWidth < 0 || image.mHeight < 0 || (image.mData == nullptr && image.mWidth > 0 && image.mHeight > 0)) {
        NQ_THROW("Cannot write an image of {} x {} pixels without its data", image.mWidth, image.mHeight);
    }

    // Byte 2 set to 2 means uncompressed true colour, bytes 12 to 15 hold width and height, and
    // byte 16 holds 32 bits per pixel. Byte 17 is 0x28, which is 8 alpha bits (0x08) plus a
    // top-left origin (0x20), matching the top-down row loop below.
    uint8_t header[18] = {};
    header[2] = 2;
    // Sizes above 65535 keep only their low 16 bits: for example, 70000 is stored as 4464.
    PutLE16(header + 12, static_cast<uint32_t>(image.mWidth) & 0xFFFF);
    PutLE16(header + 14, static_cast<uint32_t>(image.mHeight) & 0xFFFF);
    header[16] = 32;
    header[17] = 0x28;

    const size_t channelSize = static_cast<size_t>(GetChannelSize(image.mChannelFormat));
    const size_t pixelSize = channelSize * static_cast<size_t>(GetChannelsCount(image.mPixelChannels));
    // Source channel of B, G, R, A.
    const int order[4] = {2, 1, 0, 3};
    const int orderARGB[4] = {3, 2, 1, 0};
    // ARGB keeps alpha in source channel 0, so B, G, R, A come from 3, 2, 1, 0. Every other layout
    // takes them from 2, 1, 0, 3.
    const int* channels = image.mPixelChannels == PixelChannels::ARGB ? orderARGB : order;

    std::vector<uint8_t> pixels(static_cast<size_t>(image.mWidth) * static_cast<size_t>(image.mHeight) * 4);
    uint8_t* out = pixels.data();
    for (int32_t y = 0; y < image.mHeight; ++y) {
        // Rows advance by mRowBytes rather than width times pixelSize, so any padding at the end
        // of a row is skipped.
        const auto* row = static_cast<const uint8_t*>(image.mData) + static_cast<ptrdiff_t>(y) * image.mRowBytes;
        for (int32_t x = 0; x < image.mWidth; ++x) {
            const uint8_t* pixel = row + static_cast<size_t>(x) * pixelSize;
            for (int c = 0; c < 4; ++c) {
                *out++ = ChannelToByte(pixel + static_cast<size_t>(channels[c]) * channelSize, image.mChannelFormat);
            }
        }
    }
    file.write(reinterpret_cast<const char*>(header), sizeof(header));
    file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // Closing flushes the stream, so the check after it also catches failed writes and a failed
    // flush.
    file.close();
    if (!file) {
        NQ_THROW("Could not write file \"{}\".", path.string());
    }
}

}  // namespace nq
