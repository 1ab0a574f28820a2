/*
 * Checks nq::PFErrToString and nq::Exception without any host. Known PF_Err codes turn into their
 * names, and other codes into decimal text. what() is built from the base name of the file, the
 * line, the function, the message and the code's name. The throw macros record the fully qualified
 * function, with 512 as the code when none is given.
 */
#include <PluginBase/Exception.h>

#include <gtest/gtest.h>

namespace {

TEST(PFErrToString, NamesKnownCodesAndPrintsOthers) {
    // 519 sits just past the last named code, and -1 checks negative codes; both come out as plain
    // numbers.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "PF_Err_NONE"},
        {4, "PF_Err_OUT_OF_MEMORY"},
        {512, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
        {513, "PF_Err_INVALID_INDEX"},
        {514, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
        {515, "PF_Err_INVALID_CALLBACK"},
        {516, "PF_Err_BAD_CALLBACK_PARAM"},
        {517, "PF_Interrupt_CANCEL"},
        {518, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT"},
        {1234, "1234"},
        {-1, "-1"},
        {519, "519"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(nq::PFErrToString(code), name) << code;
    }
}

TEST(Exception, FormatsFileBaseNameLineFunctionMessageAndCode) {
    // The cases cover both kinds of path separator, mixed separators, a bare name and an empty
    // path; the base name is whatever follows the last separator of either kind.
    const struct {
        const char* file;
        const char* expectedName;
    } cases[] = {
        {"C:\\work\\src/AE\\Thread.cpp", "Thread.cpp"},
        {"/a/b\\c/d.cpp", "d.cpp"},
        {"plain.cpp", "plain.cpp"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Code 4 is named as PF_Err_OUT_OF_MEMORY in the text, and GetCode() returns it unchanged.
        const nq::Exception e(c.file, 42, "nq::handle::Lock", 4, "Failed to lock the handle");
        EXPECT_EQ(std::string(e.what()),
                  std::string(c.expectedName) +
                      "(42): Throw in function nq::handle::Lock() with message \"Failed to lock the handle\" "
                      "and code PF_Err_OUT_OF_MEMORY");
        EXPECT_EQ(e.GetCode(), 4);
    }
}

namespace probe {
struct Thrower {
    // NQ_THROW fills its format with the arguments and uses the default code.
    [[noreturn]] static void Throw(int value) { NQ_THROW("value {}", value); }
    template <typename T>
    [[noreturn]] T Templated() const { NQ_THROW_CODE(513, "templated"); }
    [[noreturn]] void operator()(int) const { NQ_THROW("call"); }
};
}  // namespace probe

TEST(Exception, ThrowMacrosRecordQualifiedFunctionAndCode) {
    try {
        probe::Thrower::Throw(7);
        FAIL();
    } catch (const nq::Exception& e) {
        // The name keeps the namespaces, including {anonymous}, followed by an empty "()" with no
        // parameter types.
        EXPECT_NE(std::string(e.what()).find("Throw in function {anonymous}::probe::Thrower::Throw() with message "
                                             "\"value 7\" and code PF_Err_INTERNAL_STRUCT_DAMAGED"),
                  std::string::npos)
            << e.what();
        EXPECT_EQ(e.GetCode(), 512);
    }
    try {
        (void)probe::Thrower{}.Templated<std::pair<int, int>>();
        FAIL();
    } catch (const nq::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("function {anonymous}::probe::Thrower::Templated() with"),
                  std::string::npos)
            << e.what();
        EXPECT_EQ(e.GetCode(), 513);
    }
    try {
        probe::Thrower{}(1);
        FAIL();
    } catch (const nq::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("function {anonymous}::probe::Thrower::operator()() with"),
                  std::string::npos)
            << e.what();
    }
}

TEST(Exception, DerivedTypesAreCaughtAsException) {
    try {
        // A derived exception type is caught as nq::Exception, and its format arguments are
        // substituted into the quoted message.
        NQ_THROW_TYPE(nq::RenderException, 512, "Failed to call Vulkan function ({}): {}", "VK_ERROR_DEVICE_LOST",
                      "vkQueueSubmit");
    } catch (const nq::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"Failed to call Vulkan function (VK_ERROR_DEVICE_LOST): vkQueueSubmit\""),
                  std::string::npos);
    }
}

}  // namespace
