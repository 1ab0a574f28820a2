// The in-process host serves render threads at once, as the real host does:
// several threads query the project (the effect's layer, its composition and
// size), take and free memory handles and take and dispose of effect
// references, all at the same time. Each must see the project as it is and
// the host must account for every handle. Run under ThreadSanitizer this is
// also the race check of the project model.

#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ProjectModel.h>

#include <AE_GeneralPlug.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Asks the host's basic suite for one suite at one version and records any result other than
// kSPNoError as a test failure labelled with the suite's name. The pointer starts as nullptr, so a
// call that writes nothing yields nullptr, and the render loop's condition then skips every round
// for that thread instead of calling through it.
template <class Suite>
const Suite* Acquire(nq::host::Host& host, const char* name, int32_t version) {
    const void* suite = nullptr;
    EXPECT_EQ(host.GetBasicSuite()->AcquireSuite(name, version, &suite), kSPNoError) << name;
    return static_cast<const Suite*>(suite);
}

TEST(HostThreads, ProjectSuitesServeConcurrentRenderThreads) {
    nq::host::Host host;
    nq::host::ProjectModel model(host);
    nq::host::ProjectItem& comp = model.AddComp("Comp 1", 1280, 720);
    nq::host::ProjectItem& source = model.AddFootageItem("Source", u"/footage/source.png", 640, 480);
    nq::host::ProjectLayer& layer = model.AddLayer(comp, &source);
    // The address of this local only serves as a PF_ProgPtr value that is distinct for this
    // effect; nothing is read through it.
    int effectIdentity = 0;
    const auto effectRef = reinterpret_cast<PF_ProgPtr>(&effectIdentity);
    model.AttachEffect(effectRef, layer, 3);

    // Four threads of 400 rounds each. The effect-reference count checked at the end depends on
    // both numbers.
    constexpr int kThreads = 4;
    constexpr int kRounds = 400;
    // Every thread increments this one counter, so it is atomic. The first message of each thread
    // goes to its own slot of firstFailure, so no two threads write the same string.
    std::atomic<int> failures{0};
    std::vector<std::string> firstFailure(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto* pf = Acquire<AEGP_PFInterfaceSuite1>(host, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
            const auto* layers = Acquire<AEGP_LayerSuite8>(host, kAEGPLayerSuite, kAEGPLayerSuiteVersion8);
            const auto* comps = Acquire<AEGP_CompSuite11>(host, kAEGPCompSuite, kAEGPCompSuiteVersion11);
            const auto* items = Acquire<AEGP_ItemSuite9>(host, kAEGPItemSuite, kAEGPItemSuiteVersion9);
            const auto* memory = Acquire<AEGP_MemorySuite1>(host, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
            const auto* effects = Acquire<AEGP_EffectSuite2>(host, kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
            // Counts every failure but keeps only the first message of this thread, so a fault
            // that repeats in every round is still reported once, with its round.
            const auto fail = [&](const std::string& what) {
                ++failures;
                if (firstFailure[t].empty()) {
                    firstFailure[t] = what;
                }
            };
            // Every suite must have been acquired for any round to run.
            for (int round = 0; round < kRounds && pf && layers && comps && items && memory && effects; ++round) {
                AEGP_LayerH layerH = nullptr;
                AEGP_CompH compH = nullptr;
                AEGP_ItemH itemH = nullptr;
                A_long width = 0, height = 0;
                // Walks from the effect to its layer, the layer's composition, that composition's
                // item and the item's size. The || stops at the first call that fails, and one
                // message covers the whole chain. The size must be the 1280 x 720 given to
                // AddComp, not the 640 x 480 of the footage.
                if (pf->AEGP_GetEffectLayer(effectRef, &layerH) != A_Err_NONE ||
                    layers->AEGP_GetLayerParentComp(layerH, &compH) != A_Err_NONE ||
                    comps->AEGP_GetItemFromComp(compH, &itemH) != A_Err_NONE ||
                    items->AEGP_GetItemDimensions(itemH, &width, &height) != A_Err_NONE) {
                    fail("composition query failed in round " + std::to_string(round));
                } else if (width != 1280 || height != 720) {
                    fail("composition size " + std::to_string(width) + " x " + std::to_string(height));
                }
                A_long count = 0;
                // Uses compH from the chain above. The model holds exactly one layer, so any count
                // but 1 is a failure.
                if (layers->AEGP_GetCompNumLayers(compH, &count) != A_Err_NONE || count != 1) {
                    fail("layer count " + std::to_string(count));
                }
                AEGP_MemHandle memH = nullptr;
                // A 64-byte handle is taken and freed at once, so the host's handle accounting
                // must be back to zero when NQ_EXPECT_HOST_CLEAN runs.
                if (memory->AEGP_NewMemHandle(1, "render thread", 64, AEGP_MemFlag_CLEAR, &memH) != A_Err_NONE ||
                    memory->AEGP_FreeMemHandle(memH) != A_Err_NONE) {
                    fail("memory handle round trip failed in round " + std::to_string(round));
                }
                AEGP_EffectRefH effectH = nullptr;
                // Each new effect reference is disposed of in the same round. The model is
                // expected to keep one request id per successful call.
                if (pf->AEGP_GetNewEffectForEffect(1, effectRef, &effectH) != A_Err_NONE ||
                    effects->AEGP_DisposeEffect(effectH) != A_Err_NONE) {
                    fail("effect reference round trip failed in round " + std::to_string(round));
                }
            }
            // Releases each of the six suites acquired above, once per thread, so that
            // acquisitions and releases balance before the host is checked.
            for (const auto& [name, version] :
                 {std::pair{kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
                  std::pair{kAEGPLayerSuite, kAEGPLayerSuiteVersion8}, std::pair{kAEGPCompSuite, kAEGPCompSuiteVersion11},
                  std::pair{kAEGPItemSuite, kAEGPItemSuiteVersion9}, std::pair{kAEGPMemorySuite, kAEGPMemorySuiteVersion1},
                  std::pair{kAEGPEffectSuite, kAEGPEffectSuiteVersion2}}) {
                host.GetBasicSuite()->ReleaseSuite(name, version);
            }
        });
    }
    // Joining comes before any read of firstFailure or failures, so all writes are finished when
    // they are checked.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(firstFailure[t].empty()) << "thread " << t << ": " << firstFailure[t];
    }
    EXPECT_EQ(failures.load(), 0);
    // 4 threads x 400 rounds = 1600 effect requests, one per round.
    EXPECT_EQ(model.EffectRequestIds().size(), size_t(kThreads * kRounds));
    const auto problems = model.Problems();
    EXPECT_TRUE(problems.empty()) << nq::host::testing::JoinProblems(problems);
    NQ_EXPECT_HOST_CLEAN(host);
}

}  // namespace
