// The provider of the embedded pictures: the logos in their two colourings,
// the logo height that sizes the VersionInfo control, one decode per file
// whoever asks (two threads at once included), the decoders chosen by
// extension, and failures that cache nothing.

#include "ExpectThrow.h"
#include "ParamsTestUtil.h"

#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using nq::test::Throws;
using nq::ui::EmbeddedContentProvider;

class EmbeddedContentProviderTest : public ::testing::Test {
protected:
    EmbeddedContentProviderTest()
        : mManager(nqtest::Load(nlohmann::json::array())), mGetter(*mManager), mProvider(&mFiles) {}

    // Mean luminance (0..255) of the opaque pixels of the wordmark, right of
    // the wires.
    static double InkLuminance(const nq::ui::ImageView& image) {
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 48; x < image.width; ++x) {
                const uint8_t* p = image.pixels + (static_cast<size_t>(y) * image.width + x) * 4;
                if (p[3] > 200) {
                    sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
                    ++count;
                }
            }
        }
        EXPECT_GT(count, 100) << "too little ink";
        return count > 0 ? sum / count : 0.0;
    }

    nq::BinFileLoader mFiles;
    std::unique_ptr<nq::ParametersManagerBase> mManager;
    nq::ParameterDefaultValueGetter mGetter;
    EmbeddedContentProvider mProvider;
};

TEST_F(EmbeddedContentProviderTest, WithoutALogoParameterThereIsNoLogo) {
    EXPECT_EQ(mProvider.GetLogoParameterIndex(), -1);
    EXPECT_EQ(mProvider.GetLogoHeight(), 0);
    for (int32_t index : {-1, 0, 3}) {
        EXPECT_TRUE(mProvider.GetImage(mGetter, index, true).IsEmpty()) << index;
        EXPECT_TRUE(mProvider.GetImage(mGetter, index, false).IsEmpty()) << index;
    }
    EXPECT_EQ(mProvider.GetDecodeCount(), 0);
}

TEST_F(EmbeddedContentProviderTest, TheLogoParameterShowsTheLogoForItsBackground) {
    mProvider.SetLogoParameterIndex(3);
    EXPECT_EQ(mProvider.GetLogoHeight(), 42);

    const nq::ui::ImageView dark = mProvider.GetImage(mGetter, 3, true);
    const nq::ui::ImageView light = mProvider.GetImage(mGetter, 3, false);
    for (const auto& image : {dark, light}) {
        EXPECT_EQ(image.width, 180);
        EXPECT_EQ(image.height, 42);
        ASSERT_FALSE(image.IsEmpty());
    }
    EXPECT_NE(dark.pixels, light.pixels);
    // Light lettering for dark panels, dark lettering for light ones.
    EXPECT_GT(InkLuminance(dark), 200.0);
    EXPECT_LT(InkLuminance(light), 60.0);
    // The corners are transparent: the panel shows through.
    EXPECT_EQ(dark.pixels[3], 0);
    EXPECT_EQ(light.pixels[(42 * 180 - 1) * 4 + 3], 0);

    // Other parameters show nothing; the logo itself is whatever is asked.
    EXPECT_TRUE(mProvider.GetImage(mGetter, 2, true).IsEmpty());
    EXPECT_EQ(mProvider.GetLogo(true).pixels, dark.pixels);
    EXPECT_EQ(mProvider.GetLogo(false).pixels, light.pixels);
    // Each picture was decoded once.
    EXPECT_EQ(mProvider.GetDecodeCount(), 2);
}

TEST_F(EmbeddedContentProviderTest, TwoThreadsAskingForTheLogoHeightGetOneDecodedPicture) {
    // Fresh providers, so that each round's two first asks meet.
    for (int round = 0; round < 20; ++round) {
        EmbeddedContentProvider provider(&mFiles);
        provider.SetLogoParameterIndex(0);
        std::atomic<int> ready{0};
        int32_t heights[2] = {-1, -1};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                heights[t] = provider.GetLogoHeight();
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(heights[0], 42) << round;
        EXPECT_EQ(heights[1], 42) << round;
        EXPECT_EQ(provider.GetDecodeCount(), 1) << round;
    }
}

TEST_F(EmbeddedContentProviderTest, DecodersByExtensionAndOneEntryPerName) {
    const nq::BinFileInfoPtr logo = mFiles.Load("Assets/LogoDark.png", true);
    mFiles.RegisterFrameworkFile("Assets/Capital.PNG", logo->GetData(), logo->GetSize());
    mFiles.RegisterFrameworkFile("Assets/Logo.bmp", logo->GetData(), logo->GetSize());
    mFiles.RegisterFrameworkFile("Assets/Logo", logo->GetData(), logo->GetSize());
    mFiles.RegisterFrameworkFile("Assets/Logo.JPEG", logo->GetData(), logo->GetSize());
    mFiles.RegisterFrameworkFile("Assets/Logo.jpg", logo->GetData(), logo->GetSize());
    mFiles.RegisterPluginFile("Own/Logo.png", logo->GetData(), logo->GetSize());

    // A capital extension decodes like a lower-case one.
    const nq::ui::ImageView capital = mProvider.LoadCachedImage("Assets/Capital.PNG", true);
    EXPECT_EQ(capital.width, 180);
    const nq::ui::ImageView original = mProvider.LoadCachedImage("Assets/LogoDark.png", true);
    ASSERT_FALSE(original.IsEmpty());
    EXPECT_EQ(std::memcmp(capital.pixels, original.pixels, 180 * 42 * 4), 0);
    EXPECT_EQ(mProvider.GetDecodeCount(), 2);

    // Backslashes name the same entry.
    EXPECT_EQ(mProvider.LoadCachedImage("Assets\\LogoDark.png", true).pixels, original.pixels);
    EXPECT_EQ(mProvider.GetDecodeCount(), 2);

    // Other extensions give nothing and cache nothing.
    EXPECT_TRUE(mProvider.LoadCachedImage("Assets/Logo.bmp", true).IsEmpty());
    EXPECT_TRUE(mProvider.LoadCachedImage("Assets/Logo", true).IsEmpty());
    EXPECT_EQ(mProvider.GetDecodeCount(), 2);

    // ".jpg" and ".jpeg" go to the JPEG decoder, which refuses PNG bytes;
    // nothing is cached, so asking again fails again.
    for (const char* name : {"Assets/Logo.JPEG", "Assets/Logo.jpg", "Assets/Logo.JPEG"}) {
        EXPECT_TRUE(Throws([&] { mProvider.LoadCachedImage(name, true); }, nq::test::TextPart("JPEG"))) << name;
    }
    // A name the loader does not hold fails with the loader's message.
    EXPECT_TRUE(Throws([&] { mProvider.LoadCachedImage("Assets/Missing.png", true); },
                       nq::test::TextPart("Failed to open file \"Assets/Missing.png\"")));
    EXPECT_TRUE(Throws([&] { mProvider.LoadCachedImage("Own/Logo.png", true); },
                       nq::test::TextPart("Failed to open file")));
    EXPECT_EQ(mProvider.GetDecodeCount(), 2);

    // The plug-in's own files.
    EXPECT_EQ(mProvider.LoadCachedImage("Own/Logo.png", false).height, 42);
}

TEST_F(EmbeddedContentProviderTest, WithoutFilesThereAreNoPictures) {
    EmbeddedContentProvider provider(nullptr);
    provider.SetLogoParameterIndex(1);
    EXPECT_EQ(provider.GetLogoHeight(), 0);
    EXPECT_TRUE(provider.GetImage(mGetter, 1, true).IsEmpty());
    EXPECT_TRUE(provider.LoadCachedImage("Assets/LogoDark.png", true).IsEmpty());
}

TEST(EmbeddedPictureExtension, LowerCasedWithTheDot) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"Assets/LogoDark.png", ".png"}, {"a/b.PNG", ".png"},  {"x.JpEg", ".jpeg"}, {"archive.tar.GZ", ".gz"},
        {".hidden", ""},                 {"noext", ""},        {"a.b/c", ""},       {".", ""},
        {"..", ""},                      {"dir/file.", "."},   {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nq::ui::GetLowerCaseExtension(c.path), c.extension) << c.path;
    }
}

}  // namespace
