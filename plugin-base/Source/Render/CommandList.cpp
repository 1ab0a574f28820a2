#include <PluginBase/Render/CommandList.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/TimestampQueries.h>

namespace nq::render {

namespace {

// Remembers the resource's state before its first change in the list. An
// entry whose resource has died since (its address now taken by another one)
// is replaced.
template <typename Map, typename Resource>
void RememberStateBefore(Map& statesBefore, Resource& resource) {
    auto [entry, added] = statesBefore.try_emplace(&resource);
    if (added || entry->second.lifetime.expired()) {
        entry->second.resource = &resource;
        entry->second.lifetime = resource.GetLifetime();
        entry->second.state = resource.GetState();
    }
}

template <typename Map>
void GiveBackStates(Map& statesBefore) noexcept {
    for (auto& [key, before] : statesBefore) {
        if (const auto alive = before.lifetime.lock()) {
            before.resource->SetState(before.state);
        }
    }
    statesBefore.clear();
}

}  // namespace

CommandList::~CommandList() {
    RestoreRecordedStates();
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

void CommandList::SetRecordedState(Texture& texture, TextureState state) {
    if (!mExecuted) {
        RememberStateBefore(mTextureStatesBefore, texture);
    }
    texture.SetState(state);
}

void CommandList::SetRecordedState(Buffer& buffer, BufferState state) {
    if (!mExecuted) {
        RememberStateBefore(mBufferStatesBefore, buffer);
    }
    buffer.SetState(state);
}

void CommandList::MarkExecuted() noexcept {
    mExecuted = true;
    mTextureStatesBefore.clear();
    mBufferStatesBefore.clear();
}

void CommandList::RestoreRecordedStates() noexcept {
    if (!mExecuted) {
        GiveBackStates(mTextureStatesBefore);
        GiveBackStates(mBufferStatesBefore);
    }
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
