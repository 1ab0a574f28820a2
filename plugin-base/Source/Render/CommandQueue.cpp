/*
 * Runs a command list through the backend's DoExecute and only then marks it executed, which drops
 * its remembered states. If DoExecute throws, the list stays unexecuted.
 */
#include <PluginBase/Render/CommandQueue.h>

#include <PluginBase/Render/CommandList.h>

namespace nq::render {

UniquePtr<CommandQueueCompletionEvent> CommandQueue::Execute(CommandList& commandList) {
    UniquePtr<CommandQueueCompletionEvent> event = DoExecute(commandList);
    commandList.MarkExecuted();
    return event;
}

}  // namespace nq::render
