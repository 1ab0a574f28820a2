#pragma once

// Points XDG_CONFIG_HOME at a fresh temporary folder for each test, so the
// real home is never touched; mFolder is where the settings files of the
// "AE" host go (made by the first Write, not before). Reports of the
// settings code collect in mReports through mReporter.

#include <PluginBase/Misc/PersistentJsonData.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace nq::test {

class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "nq-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        setenv("XDG_CONFIG_HOME", mRoot.c_str(), 1);
        mFolder = mRoot / "quorvane" / "Plugins" / "MirvoAE";
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    void Write(const std::filesystem::path& name, std::string_view text) {
        std::filesystem::create_directories(mFolder);
        std::ofstream file(mFolder / name, std::ios::binary);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string Read(const std::filesystem::path& name) {
        std::ifstream file(mFolder / name, std::ios::binary);
        EXPECT_TRUE(file.is_open()) << name;
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path mRoot;
    std::filesystem::path mFolder;
    std::vector<std::string> mReports;
    nq::PersistentJsonData::ErrorReporter mReporter = [this](const std::string& text) { mReports.push_back(text); };
};

}  // namespace nq::test
