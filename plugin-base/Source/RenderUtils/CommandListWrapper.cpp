/*
 * Records barriers and copies on a wrapped command list through one copy encoder, which is created
 * lazily and closed after each copy. For each buffer the wrapper remembers the pipeline stage of
 * its last transition, so the next barrier waits on that stage. A buffer it has never transitioned
 * starts from TopOfPipe.
 */
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Texture.h>

namespace nq {

using render::BufferState;
using render::PipelineStage;
using render::TextureState;

CommandListWrapper::~CommandListWrapper() = default;

render::CopyCommandEncoder& CommandListWrapper::GetCopyEncoder() {
    // Created on first use and shared by every barrier and copy until EndCopyEncoding closes it.
    if (!mCopyEncoder) {
        mCopyEncoder = mCommandList->CreateCopyCommandEncoder();
    }
    return *mCopyEncoder;
}

void CommandListWrapper::EndCopyEncoding() {
    if (!mCopyEncoder) {
        return;
    }
    mCopyEncoder->EndEncoding();
    // Resetting makes the next GetCopyEncoder open a fresh encoder.
    mCopyEncoder.reset();
}

PipelineStage CommandListWrapper::GetRecordedStage(const render::Buffer* buffer) const {
    const auto found = mBufferStages.find(buffer);
    return found == mBufferStages.end() ? PipelineStage::TopOfPipe : found->second;
}

void CommandListWrapper::TransitionBuffer(render::Buffer* buffer, BufferState state, PipelineStage destinationStage) {
    // A state change records a transition whose source stage is the one last recorded. A buffer
    // that stays in UnorderedAccess still needs a barrier between writes.
    if (state != buffer->GetState()) {
        GetCopyEncoder().BufferTransitionBarrier(*buffer, state, GetRecordedStage(buffer), destinationStage);
        // Entries are keyed by pointer and are kept for the wrapper's lifetime.
        mBufferStages[buffer] = destinationStage;
    } else if (state == BufferState::UnorderedAccess) {
        // Write after write: the next pass must see the previous one's writes.
        GetCopyEncoder().BufferUnorderedAccessBarrier(*buffer);
    }
}

void CommandListWrapper::TransitionTexture(render::Texture* texture, TextureState state) {
    if (state != texture->GetState()) {
        GetCopyEncoder().TextureTransitionBarrier(*texture, state);
    } else if (state == TextureState::UnorderedAccess) {
        GetCopyEncoder().TextureUnorderedAccessBarrier(*texture);
    }
}

void CommandListWrapper::CopyBuffer(render::Buffer* destination, render::Buffer* source) {
    TransitionBuffer(destination, BufferState::CopyDest, PipelineStage::Transfer);
    TransitionBuffer(source, BufferState::CopySource, PipelineStage::Transfer);
    GetCopyEncoder().CopyBuffer(*destination, *source);
    // Closing the encoder lets later encoders on the list start after the copy.
    EndCopyEncoding();
}

void CommandListWrapper::CopyToTextureFromBuffer(render::Texture* destination, render::Subresource subresource,
                                                 render::Buffer* source, int32_t sourceOffset) {
    // The destination is moved to CopyDest only when it is not already there.
    if (destination->GetState() != TextureState::CopyDest) {
        GetCopyEncoder().TextureTransitionBarrier(*destination, TextureState::CopyDest);
    }
    TransitionBuffer(source, BufferState::CopySource, PipelineStage::Transfer);
    GetCopyEncoder().CopyToTextureFromBuffer(*destination, subresource, *source, sourceOffset);
    EndCopyEncoding();
}

}  // namespace nq
