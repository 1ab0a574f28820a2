#pragma once

// The one check of the tests that a call fails with an nq::Exception (or a
// type derived from it) saying the expected thing. The exception's text is
// "Throw in function <function>() with message "<message>" and code <code>"
// (after the file and line); the check names what it found when it fails.
//
//   EXPECT_TRUE(Throws([&] { Load(text); }, "Unexpected end"));               // message, code 512
//   EXPECT_TRUE(Throws([&] { Load(text); }, "Unexpected end", kErrInvalidIndex));
//   EXPECT_TRUE(Throws([&] { Load(text); }, InFunction("nq::Load", "Unexpected end")));
//   EXPECT_TRUE(Throws([&] { Load(text); }, TextPart("Unexpected")));         // a part, any code
//   EXPECT_TRUE(Throws<nq::RenderException>([&] { ... }, "..."));
//   EXPECT_NQ_THROW(Load(text), "nq::Load", "Unexpected end", kErrInternalStructDamaged);

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <PluginBase/Exception.h>

namespace nq::test {

// What the text of the exception must hold, its code where one is given,
// and a text it must not hold, where one is given.
struct ExpectedThrow {
    std::string text;
    std::optional<int32_t> code;
    std::string absent{};
};

// The message exactly, as the exception formats it, with the code.
inline ExpectedThrow Message(const std::string& message, int32_t code = kErrInternalStructDamaged) {
    return {"with message \"" + message + "\" and code " + PFErrToString(code), code};
}

// The throwing function and the message exactly, with the code.
inline ExpectedThrow InFunction(const std::string& function, const std::string& message,
                                int32_t code = kErrInternalStructDamaged) {
    return {"Throw in function " + function + "() with message \"" + message + "\" and code " + PFErrToString(code),
            code};
}

// A part of the text; any code.
inline ExpectedThrow TextPart(const std::string& part) { return {part, std::nullopt}; }

template <typename ExceptionType = ::nq::Exception, typename Call>
::testing::AssertionResult Throws(Call&& call, const ExpectedThrow& expected) {
    try {
        call();
    } catch (const ExceptionType& exception) {
        const std::string text = exception.what();
        if (text.find(expected.text) == std::string::npos) {
            return ::testing::AssertionFailure() << "text \"" << text << "\" lacks \"" << expected.text << "\"";
        }
        if (!expected.absent.empty() && text.find(expected.absent) != std::string::npos) {
            return ::testing::AssertionFailure() << "text \"" << text << "\" holds \"" << expected.absent << "\"";
        }
        if (expected.code && exception.GetCode() != *expected.code) {
            return ::testing::AssertionFailure() << "code " << PFErrToString(exception.GetCode()) << " instead of "
                                                 << PFErrToString(*expected.code) << " in \"" << text << "\"";
        }
        return ::testing::AssertionSuccess();
    } catch (const std::exception& exception) {
        return ::testing::AssertionFailure() << "threw " << typeid(exception).name() << " instead of "
                                             << typeid(ExceptionType).name() << ": " << exception.what();
    }
    return ::testing::AssertionFailure() << "did not throw; expected \"" << expected.text << "\"";
}

template <typename ExceptionType = ::nq::Exception, typename Call>
::testing::AssertionResult Throws(Call&& call, const std::string& message, int32_t code = kErrInternalStructDamaged) {
    return Throws<ExceptionType>(std::forward<Call>(call), Message(message, code));
}

}  // namespace nq::test

// The same check for a statement, with the throwing function.
#define EXPECT_NQ_THROW(statement, function, message, code) \
    EXPECT_TRUE(::nq::test::Throws([&] { statement; }, ::nq::test::InFunction((function), (message), (code))))
