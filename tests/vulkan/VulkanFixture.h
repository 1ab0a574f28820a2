/*
 * Gives each Vulkan test a render created in SetUp and destroyed in TearDown, with non-owning
 * pointers to its Vulkan render and device. SetUp records the allocator's leak count first and
 * copies the validation log's shared pointer. That lets TearDown reset the render and then still
 * read the log and compare the count.
 */
#pragma once

// A render on the machine's Vulkan device for each test. Skips (with the
// reason) where no Vulkan device exists; fails the test on any validation
// error the render recorded, and on allocations still alive when the device
// went.

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <NqMemoryAllocator.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class VulkanTest : public ::testing::Test {
protected:
    void SetUp() override {
        mLeakedBefore = nq::vma::LeakedAllocationCount();
        try {
            mRender = nq::render::Render::Create(nq::render::kRenderTypeVulkan, 0, 0);
        } catch (const nq::Exception& e) {
            const std::string text = e.what();
            // Only these three texts mean the machine has no usable Vulkan; any other exception is
            // rethrown and fails the test.
            if (text.find("volkInitialize()") != std::string::npos ||
                text.find("No suitable render device was found.") != std::string::npos ||
                text.find("VK_ERROR_INCOMPATIBLE_DRIVER") != std::string::npos) {
                GTEST_SKIP() << "No Vulkan device: " << text;
            }
            throw;
        }
        mVulkan = dynamic_cast<nq::render::RenderVulkan*>(mRender.get());
        ASSERT_NE(mVulkan, nullptr);
        mLog = mVulkan->GetValidationLog();
        mDevice = dynamic_cast<nq::render::DeviceVulkan*>(&mRender->GetAnyDevice());
        ASSERT_NE(mDevice, nullptr);
    }

    void TearDown() override {
        // The pointers are cleared first because they point into the render that is reset on the
        // next line.
        mDevice = nullptr;
        mVulkan = nullptr;
        mRender.reset();
        if (mLog) {
            for (const auto& message : mLog->GetMessages()) {
                if (message.error) {
                    ADD_FAILURE() << "Vulkan validation error " << message.id << ": " << message.text;
                }
            }
        }
        // The count is read after the render is gone, so allocations it still held would leave the
        // count different from the starting value.
        EXPECT_EQ(nq::vma::LeakedAllocationCount(), mLeakedBefore) << "allocations outlived their device";
    }

    nq::render::DeviceVulkan& Device() { return *mDevice; }

    nq::render::UniquePtr<nq::render::Render> mRender;
    nq::render::RenderVulkan* mVulkan = nullptr;
    nq::render::DeviceVulkan* mDevice = nullptr;
    std::shared_ptr<nq::render::ValidationLogVulkan> mLog;
    uint64_t mLeakedBefore = 0;
};
