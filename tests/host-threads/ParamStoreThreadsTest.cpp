// The parameter store under render threads: every thread's call builds its
// own parameter array and in_data while the others do the same, check out
// parameters at other times and write changed values back, as render
// threads of the real host do.

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ParamStore.h>

#include <AE_EffectCB.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr PF_ParamIndex kDepth = 1;  // float slider, never changed by a render
constexpr PF_ParamIndex kCount = 2;  // int slider, set to 1 by every render
constexpr A_long kParamCount = 3;

// A plug-in that defines two sliders and, on every render, checks what its
// call was given and checks out the depth at another time: any mismatch is
// the render's error.
PF_Err ThreadsEffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef*, void*) {
    if (cmd == PF_Cmd_PARAMS_SETUP) {
        PF_ParamDef depth{};
        depth.param_type = PF_Param_FLOAT_SLIDER;
        std::strcpy(depth.name, "Depth");
        depth.u.fs_d.value = 2.5;
        depth.u.fs_d.valid_max = 10;
        PF_ParamDef count{};
        count.param_type = PF_Param_SLIDER;
        std::strcpy(count.name, "Count");
        count.u.sd.value = 0;
        count.u.sd.valid_max = 100;
        for (PF_ParamDef* def : {&depth, &count}) {
            if (const PF_Err err = in->inter.add_param(in->effect_ref, -1, def)) {
                return err;
            }
        }
        out->num_params = kParamCount;
        return PF_Err_NONE;
    }
    if (cmd != PF_Cmd_RENDER) {
        return PF_Err_NONE;
    }
    if (in->num_params != kParamCount || params == nullptr || params[kDepth]->u.fs_d.value != 2.5) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    PF_ParamDef checkedOut{};
    if (const PF_Err err = in->inter.checkout_param(in->effect_ref, kDepth, in->current_time + 1, 1,
                                                    in->time_scale, &checkedOut)) {
        return err;
    }
    const bool same = checkedOut.u.fs_d.value == 2.5;
    if (const PF_Err err = in->inter.checkin_param(in->effect_ref, &checkedOut)) {
        return err;
    }
    params[kCount]->u.sd.value = 1;
    params[kCount]->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    return same ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

TEST(HostThreads, ParamStoreServesConcurrentRenderCalls) {
    nq::host::Host host;
    {
        nq::host::EffectInstance instance(host, &ThreadsEffectMain);
        nq::host::ParamStore store(instance);
        const auto setup = store.Setup();
        ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;
        ASSERT_EQ(store.Count(), kParamCount);

        constexpr int kThreads = 4;
        constexpr int kRounds = 200;
        std::vector<int> errors(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    if (store.Call(PF_Cmd_RENDER).err != PF_Err_NONE) {
                        ++errors[t];
                    }
                }
            });
        }
        // Meanwhile the host's own side reads the store, as its UI would.
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_EQ(store.Definition(kDepth).u.fs_d.value, 2.5);
            EXPECT_EQ(store.Count(), kParamCount);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(errors[t], 0) << "thread " << t;
        }
        EXPECT_EQ(store.Definition(kCount).u.sd.value, 1);
        EXPECT_EQ(store.OutstandingCheckouts(), 0);
        const auto problems = store.Problems();
        EXPECT_TRUE(problems.empty()) << nq::host::testing::JoinProblems(problems);
        store.Release();
    }
    NQ_EXPECT_HOST_CLEAN(host);
}

}  // namespace
