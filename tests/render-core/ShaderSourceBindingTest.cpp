// Every resource of the HLSL shaders (the framework's and the effect's) binds
// explicitly for Vulkan, in descriptor set 0 and register space 0, so that
// glslang never picks a binding that differs from the root signature's.

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each pattern works on a single line, so a resource is checked only when its register and its
// binding attribute sit on the same line.
TEST(ShaderSources, EveryResourceHasAnExplicitBindingInSetZero) {
    // Group 3 holds the space number: ": register(t3, space1)" gives "1", while ": register(b0)"
    // leaves it unmatched, which counts as space 0.
    const std::regex registerUse(R"(:\s*register\s*\(\s*([btsu])\d+\s*(,\s*space(\d+))?\s*\))");
    // Group 2 holds the descriptor set: "[[vk::binding(2, 0)]]" gives "0", but
    // "[[vk::binding(2)]]" leaves it unmatched and fails the set check below.
    const std::regex binding(R"(\[\[\s*vk::binding\s*\(\s*\d+\s*(,\s*(\d+)\s*)?\)\s*\]\])");
    size_t resources = 0;
    // A missing folder is skipped without a failure; only the final count catches the case where
    // no source is found at all.
    for (const char* folder : {NQ_FRAMEWORK_SHADER_DIR, NQ_EFFECT_SHADER_DIR}) {
        if (!std::filesystem::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const auto extension = entry.path().extension();
            if (extension != ".hlsl" && extension != ".hlsli") {
                continue;
            }
            std::ifstream file(entry.path());
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) {
                std::smatch use;
                if (!std::regex_search(line, use, registerUse)) {
                    continue;
                }
                ++resources;
                const std::string where = entry.path().filename().string() + ":" + std::to_string(number);
                if (use[3].matched) {
                    EXPECT_EQ(use[3].str(), "0") << where << ": register space other than 0";
                }
                std::smatch explicitBinding;
                if (!std::regex_search(line, explicitBinding, binding)) {
                    // Without an attribute the set check is skipped, so each resource reports at
                    // most one binding failure.
                    ADD_FAILURE() << where << ": resource without [[vk::binding(N, 0)]]: " << line;
                    continue;
                }
                EXPECT_TRUE(explicitBinding[2].matched && explicitBinding[2].str() == "0")
                    << where << ": binding outside descriptor set 0: " << line;
            }
        }
    }
    EXPECT_GT(resources, 0u) << "no shader source found";
}

}  // namespace
