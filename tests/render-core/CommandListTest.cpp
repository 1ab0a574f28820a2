/*
 * Checks the CommandList bookkeeping that works without a backend. This covers finished callbacks
 * and the objects they hold, the timestamp refusal of a list without timestamp support, and the
 * resource states a list records. TestCommandList stubs every encoder, and a shared log vector
 * records the order of callbacks and destructions. Callbacks run once, either from
 * CallFinishedCallbacks or from the list's destructor. Recorded states are kept once the list is
 * executed, and rolled back when an unexecuted list is destroyed.
 */
#include <PluginBase/Render/CommandList.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/TimestampQueries.h>

#include "ExpectThrow.h"

namespace nq::render {
namespace {

// A list that records nothing; only its finished-callback handling is used.
class TestCommandList : public CommandList {
public:
    using CommandList::CommandList;

    UniquePtr<GraphicsCommandEncoder> CreateGraphicsCommandEncoder(const GraphicsCommandEncoderDescription&) override {
        return nullptr;
    }
    UniquePtr<ComputeCommandEncoder> CreateComputeCommandEncoder() override { return nullptr; }
    UniquePtr<CopyCommandEncoder> CreateCopyCommandEncoder() override { return nullptr; }
    void SetDescriptorHeaps(DescriptorHeap&, DescriptorHeap*) override {}
};

// Logs OnFinished and its own destruction.
class LoggingCallback : public CommandListFinishedCallback {
public:
    // mLog is a reference, so the log must outlive the callback. The destructor writes "~"
    // followed by the name, which makes each destruction visible.
    LoggingCallback(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~LoggingCallback() override { mLog.push_back("~" + mName); }
    void OnFinished() override { mLog.push_back(mName + ".OnFinished"); }

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

// An object kept alive by a list, logging its destruction.
struct Held {
    std::vector<std::string>* log;
    std::string name;
};

UniquePtr<Held> MakeHeld(std::vector<std::string>& log, std::string name) {
    // The custom deleter logs before freeing, so tests can see when the held object is released
    // and how many times.
    return UniquePtr<Held>(new Held{&log, std::move(name)}, [](Held* held) {
        held->log->push_back("delete " + held->name);
        delete held;
    });
}

TEST(CommandList, FinishedCallbacksRunInOrderOnce) {
    std::vector<std::string> log;
    {
        TestCommandList list("List");
        list.AddFinishedCallback([&] { log.push_back("A"); });
        list.AddFinishedCallback([&] { log.push_back("B"); });
        list.AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback, LoggingCallback>(log, "X"));
        list.AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback, LoggingCallback>(log, "Y"));
        list.CallFinishedCallbacks();
        // Functions and objects run in the order they were added. Every OnFinished runs before any
        // object is destroyed, and objects are then destroyed in the order they were added.
        EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "X.OnFinished", "Y.OnFinished", "~X", "~Y"}));
        // Callbacks are dropped once they have run, which is why the later destruction adds
        // nothing to the log.
        EXPECT_FALSE(list.HasFinishedCallbacks());
        log.clear();
    }
    EXPECT_TRUE(log.empty()) << "destroying a waited list runs nothing more";
}

TEST(CommandList, DestructionRunsWhatWasNeverWaitedFor) {
    std::vector<std::string> log;
    {
        TestCommandList list("List");
        list.AddFinishedCallback([&] { log.push_back("A"); });
        list.AddFinishedCallbackObject(
            MakeUnique<CommandListFinishedCallback, CommandListFinishedReleaseObjectCallback<Held>>(
                MakeHeld(log, "range")));
    }
    // When the list is never waited on, its destruction still runs the function and releases the
    // held object.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "delete range"}));
}

TEST(CommandList, ReleaseObjectCallbackReleasesExactlyOnce) {
    std::vector<std::string> log;
    {
        CommandListFinishedReleaseObjectCallback<Held> callback(MakeHeld(log, "first"));
        callback.OnFinished();
        EXPECT_EQ(log, (std::vector<std::string>{"delete first"}));
        // OnFinished releases the object and clears the pointer, which is what keeps the
        // callback's destructor from releasing it again.
        EXPECT_EQ(callback.GetObject(), nullptr);
    }
    EXPECT_EQ(log.size(), 1u) << "an object released by OnFinished is not released again";
    {
        CommandListFinishedReleaseObjectCallback<Held> callback(MakeHeld(log, "second"));
    }
    EXPECT_EQ(log.back(), "delete second") << "destroyed without OnFinished, the callback still releases";
}

TEST(CommandList, ThrowingCallbackDoesNotMakeOthersRunTwice) {
    std::vector<std::string> log;
    {
        TestCommandList list("List");
        list.AddFinishedCallback([&] { log.push_back("A"); });
        list.AddFinishedCallback([] { throw std::runtime_error("callback failed"); });
        list.AddFinishedCallback([&] { log.push_back("C"); });
        list.AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback, LoggingCallback>(log, "X"));
        EXPECT_THROW(list.CallFinishedCallbacks(), std::runtime_error);
        // The throw stops the run, so C and X.OnFinished never run. X is still destroyed, and the
        // list is left empty.
        EXPECT_EQ(log, (std::vector<std::string>{"A", "~X"})) << "the held objects are still destroyed";
        EXPECT_FALSE(list.HasFinishedCallbacks());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"A", "~X"})) << "destruction runs nothing twice";
}

// Timestamp slots that no list of this kind can write.
class TestTimestampQueries : public TimestampQueries {
public:
    using TimestampQueries::TimestampQueries;
    // There are two slots, so slot 1 is in range and the failure below can only come from the list
    // itself.
    uint32_t GetCount() const override { return 2; }
    std::vector<uint64_t> GetNanoseconds(uint32_t, uint32_t) override { return {}; }
};

TEST(CommandList, AListWithoutTimestampsRefusesToWriteOneByName) {
    TestCommandList list("Main");
    TestTimestampQueries queries("Phases");
    // The message names the list, the slot and the query set.
    EXPECT_TRUE(nq::test::Throws([&] { list.WriteTimestamp(queries, 1); },
                                 "The command list \"Main\" cannot write GPU timestamps (slot 1 of \"Phases\")"));
}

class StateOnlyTexture : public Texture {
public:
    explicit StateOnlyTexture(std::string_view name)
        : Texture(name, HeapType::Default, TextureDescription{}, TextureState::Common) {}
    SubresourceFootprint GetSubresourceFootprint(Subresource) override { return {}; }
};

class StateOnlyBuffer : public Buffer {
public:
    explicit StateOnlyBuffer(std::string_view name)
        : Buffer(name, 16, HeapType::Default, {BufferUsage::Storage}, BufferState::Common, BufferFlags::None) {}

protected:
    void* DoMap(int32_t, int32_t) override { return nullptr; }
    void DoUnmap() override {}
};

// The states recorded into a list stay once the list is executed; a list
// destroyed unexecuted gives back the state each resource had before the
// list first changed it, skipping resources that died first, also those the
// list's own finished callbacks destroy.
TEST(CommandList, AnUnexecutedListGivesBackTheStatesItChanged) {
    StateOnlyTexture texture("texture");
    StateOnlyBuffer buffer("buffer");
    {
        TestCommandList list("dropped");
        list.SetRecordedState(texture, TextureState::CopyDest);
        // The texture changes state twice. Rollback must restore Common, its state before the
        // first change, not CopyDest.
        list.SetRecordedState(texture, TextureState::ShaderResource);
        list.SetRecordedState(buffer, BufferState::UnorderedAccess);
        auto gone = std::make_unique<StateOnlyBuffer>("gone");
        list.SetRecordedState(*gone, BufferState::CopyDest);
        // This buffer is destroyed while the list still records it, so rollback must skip it
        // instead of touching freed memory.
        gone.reset();
        auto owned = MakeUnique<Texture, StateOnlyTexture>("owned by the list");
        list.SetRecordedState(*owned, TextureState::RenderTarget);
        // This texture dies while the list's destructor releases its callbacks, so rollback must
        // skip it as well.
        list.AddFinishedCallbackObject(
            MakeUnique<CommandListFinishedCallback, CommandListFinishedReleaseObjectCallback<Texture>>(
                std::move(owned)));
        // Recording updates the resource's state immediately, not when the list is executed.
        EXPECT_EQ(texture.GetState(), TextureState::ShaderResource);
        EXPECT_FALSE(list.IsExecuted());
    }
    EXPECT_EQ(texture.GetState(), TextureState::Common);
    EXPECT_EQ(buffer.GetState(), BufferState::Common);

    {
        TestCommandList list("executed");
        list.SetRecordedState(texture, TextureState::CopyDest);
        list.SetRecordedState(buffer, BufferState::CopySource);
        // Once the list is marked executed, its recorded states are final and destruction restores
        // nothing.
        list.MarkExecuted();
        EXPECT_TRUE(list.IsExecuted());
    }
    EXPECT_EQ(texture.GetState(), TextureState::CopyDest);
    EXPECT_EQ(buffer.GetState(), BufferState::CopySource);
}

}  // namespace
}  // namespace nq::render
