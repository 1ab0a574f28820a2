#pragma once

// The Direct3D 12 backend on a real Direct3D 12: Wine's (over Vulkan on the
// software device, under Xvfb). A fixture holding the render the plug-in
// makes, and small helpers for bytes through upload and read-back buffers.
//
// Direct3D 12 keeps upload buffers in GenericRead and read-back buffers in
// CopyDest for their whole life (the runtime refuses any other starting
// state), so these helpers make them so and record no barrier on them; the
// byte patterns and one-shot submissions are the GPU tests' own.

#include "VulkanTestHelpers.h"

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Texture.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3d12test {

using namespace nq::render;

class Direct3D12Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        mRender = Render::Create(kRenderTypeDX12, 0, 0);
        mDevice = dynamic_cast<DeviceDX12*>(&mRender->GetAnyDevice());
        ASSERT_NE(mDevice, nullptr);
    }
    void TearDown() override {
        mDevice = nullptr;
        mRender.reset();
    }

    DeviceDX12& Device() { return *mDevice; }
    ID3D12Device* Native() { return mDevice->GetNativeDevice(); }

    UniquePtr<Render> mRender;
    DeviceDX12* mDevice = nullptr;
};

using vktest::Pattern;
using vktest::SubmitCopy;
using vktest::Texture2D;

inline UniquePtr<Buffer> MakeUpload(Device& device, const std::vector<uint8_t>& bytes, const char* name = "upload") {
    auto buffer = device.CreateBuffer(name, bytes.size(), HeapType::Upload, {}, BufferState::GenericRead,
                                      BufferFlags::None);
    void* data = buffer->Map(0, 0);
    std::memcpy(data, bytes.data(), bytes.size());
    buffer->Unmap();
    return buffer;
}

inline UniquePtr<Buffer> MakeReadback(Device& device, uint64_t size, const char* name = "readback") {
    return device.CreateBuffer(name, size, HeapType::Readback, {}, BufferState::CopyDest, BufferFlags::None);
}

// Maps with the whole buffer as the read range: the CPU reads it all.
inline std::vector<uint8_t> Read(Buffer& buffer) {
    const auto* data = static_cast<const uint8_t*>(buffer.Map(0, static_cast<int32_t>(buffer.GetSize())));
    std::vector<uint8_t> bytes(data, data + buffer.GetSize());
    buffer.Unmap();
    return bytes;
}

inline std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    }
    return result;
}

}  // namespace d3d12test
