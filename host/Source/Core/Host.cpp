/*
 * Constructs the one process-wide host. The constructor atomically claims a global slot, builds
 * each suite table and registers it by name and version so plug-ins can acquire it. Current()
 * hands the claimed host to the C suite functions. TeardownProblems gathers what was left
 * unbalanced in the handle store, suite registry, compute cache and worlds, plus basic-suite
 * blocks not freed.
 */
#include <NqHost/Host.h>

#include "BasicSuiteImpl.h"
#include "ComputeCache/ComputeCacheSuiteImpl.h"
#include "HandleSuiteImpl.h"
#include "UtilCallbacksImpl.h"
#include "UtilitySuiteImpl.h"
#include "Worlds/WorldSuiteImpl.h"

#include <fmt/format.h>

#include <atomic>
#include <stdexcept>

namespace nq::host {

namespace {
// Null while no host exists; Current() reads it and the destructor clears it.
std::atomic<Host*> gCurrent{nullptr};
}

Host::Host() {
    Host* expected = nullptr;
    // The exchange stores this only when the slot is null, so a second Host throws before building
    // or registering anything, and the first host stays current.
    if (!gCurrent.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one nq::host::Host may exist at a time");
    }
    mBasicSuite = MakeBasicSuite();
    mHandleSuite = MakeHandleSuite();
    mUtilCallbacks = MakeUtilCallbacks();
    // The registry keeps the addresses of these member tables, so the pointers it hands out remain
    // valid as long as the host does.
    mSuites.Register(kSPBasicSuite, kSPBasicSuiteVersion, &mBasicSuite);
    mSuites.Register(kPFHandleSuite, kPFHandleSuiteVersion1, &mHandleSuite);
    mUtilitySuite = MakeUtilitySuite();
    mSuites.Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3, &mUtilitySuite);
    mComputeCacheSuite = MakeComputeCacheSuite();
    mHashSuite = MakeHashSuite();
    mWorldSuite = MakeWorldSuite();
    mSuites.Register(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1, &mComputeCacheSuite);
    mSuites.Register(kAEGPHashSuite, kAEGPHashSuiteVersion1, &mHashSuite);
    mSuites.Register(kPFWorldSuite, kPFWorldSuiteVersion2, &mWorldSuite);
}

Host::~Host() {
    // After this, any suite call that reaches Host::Current() throws logic_error, which SuiteCall
    // turns into an error or default result.
    gCurrent = nullptr;
}

Host& Host::Current() {
    Host* host = gCurrent.load();
    if (host == nullptr) {
        throw std::logic_error("No nq::host::Host exists");
    }
    return *host;
}

std::vector<std::string> Host::TeardownProblems() const {
    // Handle-store problems come first, then suites, compute cache and worlds, then the block
    // count; an empty vector means nothing was reported.
    std::vector<std::string> problems = mHandles.Problems();
    for (std::string& problem : mSuites.Problems()) {
        problems.push_back(std::move(problem));
    }
    for (std::string& problem : mComputeCache.Problems()) {
        problems.push_back(std::move(problem));
    }
    for (std::string& problem : mWorlds.Problems()) {
        problems.push_back(std::move(problem));
    }
    if (mLiveBlocks.load() != 0) {
        problems.push_back(fmt::format("{} basic-suite blocks not freed", mLiveBlocks.load()));
    }
    return problems;
}

}  // namespace nq::host
