#pragma once

// Positions, sizes and pipelines shared by the texture upload and read-back.

#include <cstdint>

#include <PluginBase/Render/PipelineState.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq {

struct CopyOffset {
    int32_t x = 0;
    int32_t y = 0;
};

struct CopySize {
    int32_t width = 0;
    int32_t height = 0;
};

struct CopyRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One conversion kernel, made on first use and kept by its owner.
struct CopyPipeline {
    render::UniquePtr<render::ShaderLibrary> mShaderLibrary;
    render::UniquePtr<render::Shader> mShader;
    render::UniquePtr<render::ComputePipelineState> mPipelineState;
};

}  // namespace nq
