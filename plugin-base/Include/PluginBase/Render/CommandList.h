#pragma once

// A command list records GPU work through encoders and is submitted once on
// the queue that created it. It also carries the clean-up of the frame:
// callbacks and callback objects that must run only after the GPU has
// finished the list, and objects that must stay alive until then, handed over
// inside a CommandListFinishedReleaseObjectCallback. They run when the list
// is destroyed; a submitted list first waits for its submission, so they run
// only once the GPU is done with it.
//
// Order of use: create the list on the thread's queue; record with encoders;
// attach finished callbacks at any time before the list is destroyed;
// Execute on the same queue; Wait on the returned event; destroy the list. A
// list is recorded by one thread; its callback vectors are not guarded.
//
// Resource states: the encoders change a resource's state as they record its
// barriers (SetRecordedState), so the next command sees the state the GPU will
// be in. The list remembers the state each resource had before its first
// change; a list destroyed without having been executed (a recording that
// failed half-way) gives those states back, so the next list records its
// barriers from the states the GPU really holds. Resources destroyed before
// the list are skipped.

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class Buffer;
class ComputeCommandEncoder;
class CopyCommandEncoder;
class DescriptorHeap;
class GraphicsCommandEncoder;
class Texture;
class TimestampQueries;
struct GraphicsCommandEncoderDescription;

class CommandListFinishedCallback {
public:
    virtual ~CommandListFinishedCallback() = default;

    // Called once, when the list's work is known to be complete. Must not throw.
    virtual void OnFinished() = 0;
};

// Keeps an object alive until the list has finished, then destroys it through
// the deleter it came with. A callback destroyed without OnFinished still
// releases its object.
template <typename T>
class CommandListFinishedReleaseObjectCallback : public CommandListFinishedCallback {
public:
    explicit CommandListFinishedReleaseObjectCallback(UniquePtr<T> object) : mObject(std::move(object)) {}

    void OnFinished() override { mObject.reset(); }

    const T* GetObject() const noexcept { return mObject.get(); }

private:
    UniquePtr<T> mObject;
};

class CommandList : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "CommandList";

    using FinishedCallback = std::function<void()>;

    using ObjectWithName::ObjectWithName;

    // Gives back the states changed by an unexecuted list, then runs what is
    // still attached (CallFinishedCallbacks); never throws.
    ~CommandList() override;

    virtual UniquePtr<GraphicsCommandEncoder> CreateGraphicsCommandEncoder(
        const GraphicsCommandEncoderDescription& description) = 0;
    virtual UniquePtr<ComputeCommandEncoder> CreateComputeCommandEncoder() = 0;
    virtual UniquePtr<CopyCommandEncoder> CreateCopyCommandEncoder() = 0;
    // Binds the shader-visible heaps; the sampler heap is optional.
    virtual void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) = 0;
    // Reserved slot; does nothing in the base and in every backend.
    virtual void Reserved() {}
    // Opens and closes a named debug event on the GPU timeline.
    virtual void BeginEvent(std::string_view name) {}
    virtual void EndEvent() {}
    // Records that slot `index` of `queries` receives the GPU clock once the
    // work recorded before it has finished. Only between encoders, never
    // while one is open. Base: throws nq::Exception (512), as a list of a
    // device without timestamps does; an index outside the set throws too.
    virtual void WriteTimestamp(TimestampQueries& queries, uint32_t index);

    void AddFinishedCallback(FinishedCallback callback);
    void AddFinishedCallbackObject(UniquePtr<CommandListFinishedCallback> object);

    // Runs every finished callback in the order added, then OnFinished of
    // every callback object in the order added, then destroys the objects,
    // first added first. Both lists are detached before anything runs, so
    // nothing runs twice even when a callback throws; the exception then
    // propagates after the remaining objects have been destroyed.
    void CallFinishedCallbacks();

    bool HasFinishedCallbacks() const noexcept { return !mFinishedCallbacks.empty() || !mFinishedObjects.empty(); }

    // Sets the state a recorded command leaves the resource in, remembering
    // the state it had before its first change in this list. Backends call
    // these wherever recording changes a state.
    void SetRecordedState(Texture& texture, TextureState state);
    void SetRecordedState(Buffer& buffer, BufferState state);
    // Called by CommandQueue::Execute once the list is submitted: its states
    // are then the ones the GPU reaches, and stay.
    void MarkExecuted() noexcept;
    bool IsExecuted() const noexcept { return mExecuted; }

private:
    template <typename Resource, typename State>
    struct StateBefore {
        Resource* resource = nullptr;
        std::weak_ptr<const char> lifetime;
        State state{};
    };

    void RestoreRecordedStates() noexcept;

    std::vector<FinishedCallback> mFinishedCallbacks;
    std::vector<UniquePtr<CommandListFinishedCallback>> mFinishedObjects;
    std::unordered_map<const Texture*, StateBefore<Texture, TextureState>> mTextureStatesBefore;
    std::unordered_map<const Buffer*, StateBefore<Buffer, BufferState>> mBufferStatesBefore;
    bool mExecuted = false;
};

}  // namespace nq::render
