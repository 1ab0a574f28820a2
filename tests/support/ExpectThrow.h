#pragma once

// Checks that a statement throws nq::Exception with the given function,
// message and host code, exactly as the exception formats them.

#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <PluginBase/Exception.h>

#define EXPECT_NQ_THROW(statement, function, message, code)                                                \
    do {                                                                                                   \
        try {                                                                                              \
            statement;                                                                                     \
            ADD_FAILURE() << "no exception from " #statement;                                            \
        } catch (const ::nq::Exception& e) {                                                               \
            EXPECT_THAT(std::string(e.what()),                                                             \
                        ::testing::HasSubstr(::fmt::format("Throw in function {}() with message \"{}\" and code", \
                                                           (function), (message))));                      \
            EXPECT_EQ(e.GetCode(), (code));                                                                \
        }                                                                                                  \
    } while (false)
