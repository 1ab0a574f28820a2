#pragma once

// Files of the OBJ model tests: the test models and a scratch folder
// of the test's own.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace objtest {

inline std::filesystem::path ModelPath(const std::string& name) {
    return std::filesystem::path(NQ_TEST_MODELS_DIR) / name;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read the test file " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write the test file " + path.string());
    }
}

// A folder under the test program's output folder, emptied for each test.
inline std::filesystem::path ScratchFolder() {
    const char* root = std::getenv("NQ_TEST_OUTPUT_DIR");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) /
                                   (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace objtest
