#pragma once

// Multiplies the positions stored in a GPU buffer by a 4 x 4 matrix: from an
// input buffer into an output buffer, or in place. Thread i reads (x, y, z)
// at byte mStructSizeBytes * i and writes the four floats of
// mTransform * (x, y, z, 1) there, so every position occupies at least 16
// bytes in the output.

#include <cstdint>

#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

struct TransformPositionConstants {
    // Four columns of four floats (column-major).
    float mTransform[16];
    int32_t mCount;
    int32_t mStructSizeBytes;
};
static_assert(sizeof(TransformPositionConstants) == 72);

class TransformPosition : public nq::ComputeShaderWrapperBase {
public:
    explicit TransformPosition(nq::render::Device& device);
    ~TransformPosition() override;

    void SetConstants(const TransformPositionConstants& constants) { mConstants = constants; }
    void SetInputBuffer(nq::render::Buffer* buffer, int32_t offset) {
        mInputBuffer = buffer;
        mInputOffset = offset;
    }
    void SetOutputBuffer(nq::render::Buffer* buffer, int32_t offset) {
        mOutputBuffer = buffer;
        mOutputOffset = offset;
    }

    nq::DynamicConstantsBuffer& GetConstantsBuffer() noexcept { return mConstantsBuffer; }

    nq::render::DefineSet GetDefines() override;
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

    // Selects the variant that reads and writes mReadWriteBuffer.
    bool mInPlace = false;
    nq::render::Buffer* mReadWriteBuffer = nullptr;
    int32_t mReadWriteOffset = 0;

private:
    TransformPositionConstants mConstants{};
    nq::DynamicConstantsBuffer mConstantsBuffer;
    nq::render::Buffer* mInputBuffer = nullptr;
    int32_t mInputOffset = 0;
    nq::render::Buffer* mOutputBuffer = nullptr;
    int32_t mOutputOffset = 0;
};
