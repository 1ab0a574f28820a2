#pragma once

// The recording context of a frame's passes. It wraps one command list and
// decides which barriers a resource needs before its next use, remembers for
// each buffer the pipeline stage of its last transition (the source stage of
// the next one), and records those barriers and the copies on one copy
// encoder that stays open until the next compute or graphics pass closes it
// with EndCopyEncoding. One wrapper lives for one frame's recording on one
// thread; the command list outlives it.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq {

class CommandListWrapper {
public:
    explicit CommandListWrapper(render::CommandList& commandList) : mCommandList(&commandList) {}
    // A pending copy encoder is dropped without EndEncoding: callers close it
    // through a pass or a copy before the list is submitted.
    ~CommandListWrapper();

    CommandListWrapper(const CommandListWrapper&) = delete;
    CommandListWrapper& operator=(const CommandListWrapper&) = delete;

    render::CommandList& GetCommandList() const noexcept { return *mCommandList; }

    void TransitionBuffer(render::Buffer* buffer, render::BufferState state, render::PipelineStage destinationStage);
    void TransitionTexture(render::Texture* texture, render::TextureState state);

    // The pending copy encoder, opened on first need.
    render::CopyCommandEncoder& GetCopyEncoder();
    // Ends and drops the pending copy encoder; nothing when none is pending.
    void EndCopyEncoding();
    bool HasPendingCopyEncoder() const noexcept { return mCopyEncoder != nullptr; }

    // Whole-buffer copy with the barriers it needs.
    void CopyBuffer(render::Buffer* destination, render::Buffer* source);
    // A whole subresource from a buffer laid out as the texture's copyable
    // footprint, with the barriers it needs.
    void CopyToTextureFromBuffer(render::Texture* destination, render::Subresource subresource, render::Buffer* source,
                                 int32_t sourceOffset);

    void BeginEvent(std::string_view name) { mCommandList->BeginEvent(name); }
    void EndEvent() { mCommandList->EndEvent(); }

    // The destination stage of the buffer's last transition recorded here;
    // TopOfPipe when none was.
    render::PipelineStage GetRecordedStage(const render::Buffer* buffer) const;

private:
    render::CommandList* mCommandList;
    std::unordered_map<const render::Buffer*, render::PipelineStage> mBufferStages;
    render::UniquePtr<render::CopyCommandEncoder> mCopyEncoder;
};

// Brackets a stretch of recording with a named debug event.
class ScopedMarker {
public:
    ScopedMarker(CommandListWrapper& wrapper, std::string_view name) : mWrapper(&wrapper) { wrapper.BeginEvent(name); }
    ~ScopedMarker() { mWrapper->EndEvent(); }

    ScopedMarker(const ScopedMarker&) = delete;
    ScopedMarker& operator=(const ScopedMarker&) = delete;

private:
    CommandListWrapper* mWrapper;
};

}  // namespace nq
