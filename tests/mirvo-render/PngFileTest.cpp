// Frames as PNG files: 8- and 16-bit RGBA read back by libpng equal to the
// samples written; a file appears whole or not at all, and a failed write
// leaves neither it nor a temporary file.

#include "HostilePng.h"
#include "PngCheck.h"
#include "PngFile.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>


namespace {

using nq::tool::RgbaImage;
using toolprocess::TempFolder;

// Samples that differ in every channel and pixel, spanning the whole range.
RgbaImage Ramp(uint32_t width, uint32_t height, int bits) {
    RgbaImage image{width, height, bits, {}};
    const uint32_t max = bits == 16 ? 65535u : 255u;
    for (uint32_t i = 0; i < width * height * 4; ++i) {
        image.samples.push_back(uint16_t((i * 2654435761u) % (max + 1)));
    }
    image.samples[0] = 0;
    image.samples[1] = uint16_t(max);
    return image;
}

TEST(PngFileTest, EightAndSixteenBitFramesReadBackExactly) {
    TempFolder folder;
    for (const int bits : {8, 16}) {
        const RgbaImage image = Ramp(13, 7, bits);
        const auto path = folder / ("frame" + std::to_string(bits) + ".png");
        nq::tool::WritePngAtomically(path, image);
        const pngcheck::Png png = pngcheck::Read(path);
        EXPECT_EQ(png.width, 13u);
        EXPECT_EQ(png.height, 7u);
        EXPECT_EQ(png.bitDepth, bits);
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(png.samples, image.samples) << bits;
        // The tool's own reader agrees (it reads the source images).
        const RgbaImage back = nq::tool::ReadPng(path);
        EXPECT_EQ(back.bits, bits);
        EXPECT_EQ(back.samples, image.samples);
    }
    // Only the frames: no temporary file stays.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"frame16.png", "frame8.png"}));
}

TEST(PngFileTest, AFrameReplacesTheOldOneWhole) {
    TempFolder folder;
    const auto path = folder / "frame.png";
    nq::tool::WritePngAtomically(path, Ramp(4, 4, 8));
    const RgbaImage second = Ramp(9, 3, 16);
    nq::tool::WritePngAtomically(path, second);
    EXPECT_EQ(pngcheck::Read(path).samples, second.samples);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"frame.png"});
}

TEST(PngFileTest, AFailedWriteLeavesNothing) {
    TempFolder folder;
    // The final name is taken by a folder: the file is encoded, then cannot
    // be put in place.
    std::filesystem::create_directories(folder / "taken.png" / "inside");
    try {
        nq::tool::WritePngAtomically(folder / "taken.png", Ramp(5, 5, 8));
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write \"" + (folder / "taken.png").string() + "\""),
                  std::string::npos)
            << e.what();
    }
    // A folder that does not exist.
    const auto nowhere = folder / "missing" / "frame.png";
    try {
        nq::tool::WritePngAtomically(nowhere, Ramp(5, 5, 8));
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write \"" + nowhere.string() + "\": cannot create a file in"),
                  std::string::npos)
            << e.what();
    }
    // Samples that do not fill the image.
    RgbaImage shortImage = Ramp(5, 5, 8);
    shortImage.samples.pop_back();
    EXPECT_THROW(nq::tool::WritePngAtomically(folder / "short.png", shortImage), std::invalid_argument);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"taken.png", "taken.png/inside"}));
}

TEST(PngFileTest, AnUnwritableFolderLeavesNothing) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root: folder permissions do not stop writes";
    }
    TempFolder folder;
    std::filesystem::create_directory(folder / "locked");
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec);
    EXPECT_THROW(nq::tool::WritePngAtomically(folder / "locked" / "frame.png", Ramp(3, 3, 8)), std::runtime_error);
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "locked"));
}

TEST(PngFileTest, ReadingRefusesWhatIsNoPng) {
    TempFolder folder;
    std::ofstream(folder / "text.png") << "plain text, long enough to hold a signature";
    const auto path = folder / "text.png";
    try {
        nq::tool::ReadPng(path);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + path.string() + "\" is not a PNG file");
    }
    // A real PNG cut short.
    nq::tool::WritePngAtomically(folder / "whole.png", Ramp(40, 40, 16));
    std::filesystem::resize_file(folder / "whole.png", 100);
    EXPECT_THROW(nq::tool::ReadPng(folder / "whole.png"), std::runtime_error);
}

void WriteBytes(const std::filesystem::path& path, const hostilepng::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Claims of a file are held to the reader's limits before anything is
// allocated for them: a text chunk of 59 bytes claiming 2 GiB is skipped,
// unread, to the end of the file, and a header wider than the largest
// frame is refused when pixels are to be decoded.
TEST(PngFileTest, ReadingHoldsTheFilesClaimsToLimits) {
    TempFolder folder;
    WriteBytes(folder / "huge-text.png", hostilepng::ClaimingChunk("tEXt"));
    // Its image data is never reached: the header decides.
    hostilepng::Bytes wide = hostilepng::Header(30001, 1);
    hostilepng::PutChunk(wide, "IDAT", {0});
    hostilepng::PutChunk(wide, "IEND", {});
    WriteBytes(folder / "wide.png", wide);

    const size_t before = hostilepng::PeakResidentBytes();
    const auto failure = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    const std::string hugeText = "cannot read the PNG file \"" + (folder / "huge-text.png").string() +
                                 "\": Read Error (tEXt: chunk data is too large)";
    EXPECT_EQ(failure([&] { nq::tool::ReadPng(folder / "huge-text.png"); }), hugeText);
    EXPECT_EQ(failure([&] { nq::tool::ReadPngSize(folder / "huge-text.png"); }), hugeText);
    EXPECT_LT(hostilepng::PeakResidentBytes() - before, size_t(256) << 20);

    EXPECT_EQ(failure([&] { nq::tool::ReadPng(folder / "wide.png"); }),
              "cannot read the PNG file \"" + (folder / "wide.png").string() +
                  "\": Invalid IHDR data (Image width exceeds user limit in IHDR)");
    // The header alone reads: the caller names the sides it refuses.
    EXPECT_EQ(nq::tool::ReadPngSize(folder / "wide.png"), (std::pair<uint32_t, uint32_t>{30001, 1}));
}

}  // namespace
