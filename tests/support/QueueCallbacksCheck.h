#pragma once

// The one rule every backend's queue follows for completion events and
// finished callbacks, checked on any queue whose submissions complete by
// themselves: an event is the queue's progress and a value, nothing else.
// Waiting runs no callbacks; destroying the list runs them once, in order
// (callbacks, then OnFinished of the objects, then the objects' destruction),
// after its submission is done; an event waited on after its list is gone
// still works and never reaches the list that took the freed one's place.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>

namespace nq::test {

// Records the order of callbacks and releases.
struct CallbackJournal {
    std::vector<std::string> entries;
};

class JournalCallback : public render::CommandListFinishedCallback {
public:
    JournalCallback(CallbackJournal& journal, std::string name) : mJournal(journal), mName(std::move(name)) {}
    ~JournalCallback() override { mJournal.entries.push_back("~" + mName); }
    void OnFinished() override { mJournal.entries.push_back(mName + ".OnFinished"); }

private:
    CallbackJournal& mJournal;
    std::string mName;
};

inline void CheckFinishedCallbacksRunWhenTheListIsDestroyed(render::CommandQueue& queue) {
    using namespace nq::render;
    const struct {
        const char* name;
        int waitsBefore;  // waits on the event while the list lives
        int waitsAfter;   // waits on the event once the list is gone
    } cases[] = {
        {"waited, then destroyed", 1, 0},
        {"waited twice, then destroyed", 2, 0},
        {"destroyed without a wait", 0, 0},
        {"destroyed, then waited", 0, 2},
        {"waited, destroyed, waited again", 1, 1},
    };
    const std::vector<std::string> expected = {"first", "second", "a.OnFinished", "b.OnFinished", "~a", "~b"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackJournal journal;
        UniquePtr<CommandQueueCompletionEvent> event;
        bool completeAtCallback = false;
        auto list = queue.CreateCommandList("callbacks");
        list->AddFinishedCallback([&] {
            journal.entries.push_back("first");
            completeAtCallback = event->IsComplete();
        });
        list->AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback, JournalCallback>(journal, "a"));
        list->AddFinishedCallback([&] { journal.entries.push_back("second"); });
        list->AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback, JournalCallback>(journal, "b"));
        event = queue.Execute(*list);
        for (int i = 0; i < c.waitsBefore; ++i) {
            event->Wait();
            EXPECT_TRUE(event->IsComplete());
        }
        EXPECT_TRUE(journal.entries.empty()) << "a wait ran finished callbacks";

        list.reset();
        EXPECT_EQ(journal.entries, expected);
        EXPECT_TRUE(completeAtCallback) << "a callback ran before the submission was done";

        // The list that follows may take the freed one's memory.
        auto next = queue.CreateCommandList("next");
        next->AddFinishedCallback([&] { journal.entries.push_back("next"); });
        for (int i = 0; i < c.waitsAfter; ++i) {
            event->Wait();
            EXPECT_TRUE(event->IsComplete());
        }
        EXPECT_EQ(journal.entries, expected) << "waiting on a gone list's event ran something";
        next.reset();
        EXPECT_EQ(journal.entries.back(), "next");
    }
}

}  // namespace nq::test
