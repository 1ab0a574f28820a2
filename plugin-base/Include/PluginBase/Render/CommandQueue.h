#pragma once

// A command queue submits recorded command lists to the GPU and tells the
// caller when their work is done. Every per-thread render context owns one
// queue, so one queue is executed on by one thread at a time. Lists created
// by a queue are destroyed before it; a queue's destruction waits for all of
// its submitted work.

#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class CommandList;
class SwapChain;
struct SwapChainDescription;

// The completion of one submission: its queue's progress and the value the
// submission reaches. It refers to the queue without owning it (the queue
// outlives its events) and never to the command list, so it stays valid
// after the list is destroyed. Neither waiting on it nor destroying it runs
// the list's finished callbacks: those run when the list is destroyed.
class CommandQueueCompletionEvent {
public:
    virtual ~CommandQueueCompletionEvent() = default;

    // True once the GPU has passed the submission.
    virtual bool IsComplete() = 0;
    // Blocks until the GPU has passed the submission.
    virtual void Wait() = 0;
};

class CommandQueue : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "CommandQueue";

    using ObjectWithName::ObjectWithName;

    // A new list, recording at once.
    virtual UniquePtr<CommandList> CreateCommandList(std::string_view name) = 0;
    virtual UniquePtr<SwapChain> CreateSwapChain(const SwapChainDescription& description) = 0;
    // Closes and submits the list; it is submitted at most once. Once
    // submitted, the list keeps the resource states it recorded.
    UniquePtr<CommandQueueCompletionEvent> Execute(CommandList& commandList);

protected:
    virtual UniquePtr<CommandQueueCompletionEvent> DoExecute(CommandList& commandList) = 0;
};

}  // namespace nq::render
