#pragma once

// The in-process host with a project (one 1920 x 1080 composition holding
// the effect's layer), the test plug-in behind EffectMain, and a scope that
// stands for one running host call of the effect. After every test nothing
// the plug-in borrowed from the host may be left: memory handles, streams,
// stream values, effect references, footage, mask paths, suites.

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>

#include "ExpectThrow.h"
#include "EffectHostFixture.h"
#include "HostCall.h"
#include <PluginBase/PluginBase.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ProjectModel.h>
#include <NqHost/ScriptHost.h>

#include <gtest/gtest.h>

#include <optional>

class ProjectTest : public nq::test::EffectHostTest {
public:
    ProjectTest() : EffectHostTest(&EffectMain, {.defineParameters = false, .attachedStreams = 4}) {}

    // One running host call of the effect (the thread context in place).
    class Call : public nq::test::HostCall {
    public:
        explicit Call(ProjectTest& test, PF_Cmd cmd = PF_Cmd_USER_CHANGED_PARAM)
            : HostCall(test.mHost, cmd, In(test)) {}
        using HostCall::In;

    private:
        static PF_InData In(ProjectTest& test) {
            PF_InData in = EffectIn(test.mEffect);
            in.current_time = 0;
            in.width = 1920;
            in.height = 1080;
            in.downsample_x = {1, 2};
            in.downsample_y = {1, 4};
            return in;
        }
    };
};
