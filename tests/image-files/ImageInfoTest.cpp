/*
 * Checks the byte size of each ChannelFormat and the channel count of each PixelChannels layout.
 * It then checks that values outside the enums, here 5 and -1, throw nq::Exception with code 512
 * and a message carrying the raw number.
 */
#include <PluginBase/ImageInfo.h>

#include <gtest/gtest.h>

#include "ExpectThrow.h"

namespace {

TEST(ImageInfo, ChannelSizesAndCounts) {
    const std::pair<nq::ChannelFormat, int32_t> sizes[] = {
        {nq::ChannelFormat::U8, 1},  {nq::ChannelFormat::U16, 2}, {nq::ChannelFormat::I16, 2},
        {nq::ChannelFormat::F16, 2}, {nq::ChannelFormat::F32, 4},
    };
    for (const auto& [format, size] : sizes) {
        // Streaming int(format) identifies the failing case in the output.
        EXPECT_EQ(nq::GetChannelSize(format), size) << int(format);
    }
    const std::pair<nq::PixelChannels, int32_t> counts[] = {
        {nq::PixelChannels::RGBA, 4},
        {nq::PixelChannels::RGB, 3},
        {nq::PixelChannels::Alpha, 1},
        {nq::PixelChannels::ARGB, 4},
    };
    for (const auto& [channels, count] : counts) {
        EXPECT_EQ(nq::GetChannelsCount(channels), count) << int(channels);
    }
}

TEST(ImageInfo, UnknownFormatsFailWithTheirNumber) {
    EXPECT_NQ_THROW(nq::GetChannelSize(nq::ChannelFormat(5)), "nq::GetChannelSize", "Unknown channel format of 5.",
                    512);
    EXPECT_NQ_THROW(nq::GetChannelsCount(nq::PixelChannels(-1)), "nq::GetChannelsCount",
                    "Unknown pixel channels of -1.", 512);
}

}  // namespace
