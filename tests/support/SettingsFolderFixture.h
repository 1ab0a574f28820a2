#pragma once

// A fresh settings folder for each test; mFolder is where the settings files
// of the "AE" host go (made by the first Write, not before). Reports of the
// settings code collect in mReports through mReporter.
//
// Linux: XDG_CONFIG_HOME points at a fresh temporary folder (mRoot), so the
// real home is never touched.
// Windows: the folder lies in the shell's application-data folder, which a
// program cannot move; mRoot is that folder as the environment names it
// (APPDATA). The tests run only under Wine, in the throwaway prefix that
// scripts/test makes (elsewhere they skip, saying why, so that nobody's own
// settings are touched), and the vendor's folder in it is removed before and
// after each.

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

#if defined(_WIN32)
#include <windows.h>
#endif

namespace nq::test {

#if defined(_WIN32)
// True when the program runs under Wine rather than on Windows itself.
inline bool RunsUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// Makes the fresh settings root of one test: fills `root` and `folder` (the
// "AE" settings folder of the plug-in named "Mirvo"), or returns why the
// test cannot run here.
inline std::string MakeTestSettingsRoot(std::filesystem::path& root, std::filesystem::path& folder) {
#if defined(_WIN32)
    if (!RunsUnderWine()) {
        return "the settings folder cannot be moved on Windows; these tests run under Wine in a throwaway prefix";
    }
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == 0) {
        return "APPDATA is not set";
    }
    root = appData;
    folder = root / "quorvane" / "Plugins" / "MirvoAE";
    std::error_code ignored;
    std::filesystem::remove_all(root / "quorvane", ignored);
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "nq-settings-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return "no temporary folder could be made";
    }
    root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    folder = root / "quorvane" / "Plugins" / "MirvoAE";
#endif
    return {};
}

// Removes what MakeTestSettingsRoot made.
inline void RemoveTestSettingsRoot(const std::filesystem::path& root, const std::filesystem::path& folder) {
    std::error_code ignored;
#if defined(_WIN32)
    if (!root.empty()) {
        std::filesystem::remove_all(root / "quorvane", ignored);
    }
#else
    if (!root.empty()) {
        std::filesystem::remove_all(root, ignored);
    }
#endif
}

class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = MakeTestSettingsRoot(mRoot, mFolder);
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }

    void TearDown() override { RemoveTestSettingsRoot(mRoot, mFolder); }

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
