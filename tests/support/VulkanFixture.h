#pragma once

// A render on the machine's Vulkan device for each test. Skips (with the
// reason) where the machine has no Vulkan device; fails the test on
// allocations still alive when the device went. Validation messages fail the
// test through the validation policy of every test program (see
// ValidationPolicy.h), whichever render they came from.

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/NoDeviceException.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <NqMemoryAllocator.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ValidationPolicy.h"
#include "draw/ContextList.h"

namespace nq::test {

// Why the machine has no Vulkan device, or nothing when it has one. Makes a
// render of its own to find out.
inline std::optional<std::string> MissingVulkanDevice() {
    try {
        nq::render::Render::Create(nq::render::kRenderTypeVulkan, 0, 0);
    } catch (const nq::render::NoDeviceException& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace nq::test

class VulkanTest : public ::testing::Test {
protected:
    void SetUp() override {
        mLeakedBefore = nq::vma::LeakedAllocationCount();
        try {
            mRender = nq::render::Render::Create(nq::render::kRenderTypeVulkan, 0, 0);
        } catch (const nq::render::NoDeviceException& e) {
            GTEST_SKIP() << "No Vulkan device: " << e.what();
        }
        mVulkan = dynamic_cast<nq::render::RenderVulkan*>(mRender.get());
        ASSERT_NE(mVulkan, nullptr);
        mLog = mVulkan->GetValidationLog();
        mDevice = dynamic_cast<nq::render::DeviceVulkan*>(&mRender->GetAnyDevice());
        ASSERT_NE(mDevice, nullptr);
    }

    void TearDown() override {
        mDevice = nullptr;
        mVulkan = nullptr;
        mRender.reset();
        EXPECT_EQ(nq::vma::LeakedAllocationCount(), mLeakedBefore) << "allocations outlived their device";
    }

    nq::render::DeviceVulkan& Device() { return *mDevice; }

    nq::render::UniquePtr<nq::render::Render> mRender;
    nq::render::RenderVulkan* mVulkan = nullptr;
    nq::render::DeviceVulkan* mDevice = nullptr;
    std::shared_ptr<nq::render::ValidationLogVulkan> mLog;
    uint64_t mLeakedBefore = 0;
};

// A VulkanTest with the device's render context bound to the test's thread
// for the whole test: lists with the context's heaps, executed on its queue.
class VulkanContextTest : public VulkanTest {
protected:
    // `listName` names the test's command lists in validation messages.
    explicit VulkanContextTest(std::string listName = "test") : mListName(std::move(listName)) {}

    void SetUp() override {
        VulkanTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mGuard = std::make_unique<nq::render::CurrentThreadContextGuard>(Device());
    }

    void TearDown() override {
        mGuard.reset();
        VulkanTest::TearDown();
    }

    nq::render::ThreadContext& Context() { return Device().GetCurrentThreadContext(); }
    nq::render::CommandQueue& Queue() { return *Context().mCommandQueue; }

    nq::render::UniquePtr<nq::render::CommandList> NewList() { return nq::test::NewContextList(Context(), mListName); }

    // Records with the callback on a new list, executes it on the context's
    // queue and waits.
    void Submit(const std::function<void(nq::render::CommandList&)>& record) {
        auto list = NewList();
        record(*list);
        Queue().Execute(*list)->Wait();
    }

    std::string mListName;
    std::unique_ptr<nq::render::CurrentThreadContextGuard> mGuard;
};
