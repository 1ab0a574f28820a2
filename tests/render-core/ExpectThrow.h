/*
 * Test helper that runs a call and reports, as a gtest AssertionResult, whether it threw an
 * nq::Exception whose what() text contains the phrase `with message "<message>" and code <code
 * name>` and whose GetCode() equals the expected code. Any other std::exception, or no exception
 * at all, gives a failure that shows what happened instead.
 */
#pragma once

// Checks that a call throws nq::Exception (or a derived type) with code 512
// and exactly the given message.

#include <string>

#include <gtest/gtest.h>

#include <PluginBase/Exception.h>

namespace nq::test {

template <typename Call>
::testing::AssertionResult ThrowsMessage(Call&& call, const std::string& message, int32_t code = kErrInternalStructDamaged) {
    try {
        call();
    } catch (const nq::Exception& exception) {
        const std::string text = exception.what();
        const std::string expected = "with message \"" + message + "\" and code " + nq::PFErrToString(code);
        if (text.find(expected) == std::string::npos) {
            return ::testing::AssertionFailure() << "text \"" << text << "\" lacks \"" << expected << "\"";
        }
        if (exception.GetCode() != code) {
            return ::testing::AssertionFailure() << "code " << exception.GetCode() << " instead of " << code;
        }
        return ::testing::AssertionSuccess();
    } catch (const std::exception& exception) {
        return ::testing::AssertionFailure() << "threw a foreign exception: " << exception.what();
    }
    return ::testing::AssertionFailure() << "did not throw; expected \"" << message << "\"";
}

}  // namespace nq::test
