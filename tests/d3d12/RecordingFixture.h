#pragma once

// A Direct3D 12 render made against the recording runtime; the journal holds
// what the device was asked.

#include <memory>

#include <gtest/gtest.h>

#include <NqD3D12Recording/Recording.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/RenderDX12.h>
#include <PluginBase/Render/Render.h>

namespace nq::test {

class RecordingDX12Test : public ::testing::Test {
protected:
    // Makes the render with the runtime's current adapter table and device answers.
    void MakeRender() {
        mRender = nq::render::Render::Create(nq::render::kRenderTypeDX12, 0, 0);
        mDevice = dynamic_cast<nq::render::DeviceDX12*>(&mRender->GetAnyDevice());
        ASSERT_NE(mDevice, nullptr);
    }
    void TearDown() override {
        mDevice = nullptr;
        mRender.reset();
        EXPECT_EQ(Journal().liveObjects, 0u) << "a Direct3D 12 object outlived the render";
    }

    nq::d3d12::recording::Journal& Journal() { return mRuntime.journal(); }
    nq::render::DeviceDX12& Device() { return *mDevice; }

    nq::d3d12::recording::ScopedRecordingRuntime mRuntime;
    nq::render::UniquePtr<nq::render::Render> mRender;
    nq::render::DeviceDX12* mDevice = nullptr;
};

}  // namespace nq::test
