#pragma once

// A test waiting for what another process or thread does: Wine starting a
// program, a presented frame reaching the X server's screen, a server
// saying it listens, a thread taking its turn. The condition is polled until
// it holds or a deadline on the steady clock passes, never a fixed count of
// sleeps. Every such wait has the same generous deadline, kSlowMachineWait:
// a machine of two cores with other work on them takes many times what an
// idle one takes, and a wait ends as soon as its condition holds, so the
// deadline costs nothing when the machine is fast; only a failing test waits
// it out. A program's CTest timeout (cmake/Testing.cmake) stays above the
// sum of its waits.
//
//   EXPECT_TRUE(WaitUntil([&] { return fs::exists(file); }, std::chrono::milliseconds(50)));

#include <chrono>
#include <thread>

namespace nq::test {

inline constexpr std::chrono::seconds kSlowMachineWait{60};

// Polls `condition` every `interval` until it holds (true) or `timeout` has
// passed since the call (false; the condition was last looked at once the
// time was up).
template <typename Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds interval,
               std::chrono::steady_clock::duration timeout = kSlowMachineWait) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (condition()) {
            return true;
        }
        if (late) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace nq::test
