#pragma once

// GoogleTest helpers over the in-process host: the teardown check that fails
// a test on a live handle, an unreleased suite or recorded misuse.

#include <NqHost/Host.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nq::host::testing {

inline std::string JoinProblems(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text += "\n  " + problem;
    }
    return text;
}

}  // namespace nq::host::testing

#define NQ_EXPECT_HOST_CLEAN(hostObject)                                                                 \
    do {                                                                                             \
        const auto nqHostProblems = (hostObject).TeardownProblems();                                 \
        EXPECT_TRUE(nqHostProblems.empty())                                                          \
            << "host teardown:" << ::nq::host::testing::JoinProblems(nqHostProblems);               \
    } while (0)
