#include <PluginBase/Render/CommandList.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/TimestampQueries.h>

namespace nq::render {

CommandList::~CommandList() {
    try {
        CallFinishedCallbacks();
    } catch (...) {
        // A destructor never throws; callbacks are not expected to.
    }
}

void CommandList::WriteTimestamp(TimestampQueries& queries, uint32_t index) {
    NQ_THROW_CODE(512, "The command list \"{}\" cannot write GPU timestamps (slot {} of \"{}\")", GetName(), index,
                  queries.GetName());
}

void CommandList::AddFinishedCallback(FinishedCallback callback) { mFinishedCallbacks.push_back(std::move(callback)); }

void CommandList::AddFinishedCallbackObject(UniquePtr<CommandListFinishedCallback> object) {
    mFinishedObjects.push_back(std::move(object));
}

void CommandList::CallFinishedCallbacks() {
    // Detach first: a throwing callback must not make those that already ran
    // run again when the list is destroyed later.
    std::vector<FinishedCallback> callbacks;
    callbacks.swap(mFinishedCallbacks);
    std::vector<UniquePtr<CommandListFinishedCallback>> objects;
    objects.swap(mFinishedObjects);

    // Callbacks are destroyed, then the objects, first added first, also when
    // one of them throws.
    struct DestroyInOrder {
        std::vector<FinishedCallback>& callbacks;
        std::vector<UniquePtr<CommandListFinishedCallback>>& objects;
        ~DestroyInOrder() {
            callbacks.clear();
            for (auto& object : objects) {
                object.reset();
            }
        }
    } destroyInOrder{callbacks, objects};

    for (auto& callback : callbacks) {
        if (callback) {
            callback();
        }
    }
    for (auto& object : objects) {
        if (object) {
            object->OnFinished();
        }
    }
}

}  // namespace nq::render
