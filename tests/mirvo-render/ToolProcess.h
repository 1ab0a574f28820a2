#pragma once

// Runs the mirvo-render program as a child process and keeps its exit code
// and output; and a temporary folder per test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace toolprocess {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream stream(path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirvo-render-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        mPath = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

    // Every entry under the folder, recursively, relative to it.
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mPath)) {
            entries.push_back(std::filesystem::relative(entry.path(), mPath).string());
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    std::filesystem::path mPath;
};

// Runs the program with `arguments` in `folder` (its working folder).
inline ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                   const std::filesystem::path& logs) {
    std::string command = "cd " + Quote(folder.string()) + " && " + Quote(NQ_MIRVO_RENDER);
    for (const std::string& argument : arguments) {
        command += " " + Quote(argument);
    }
    const auto out = logs / "stdout.txt";
    const auto err = logs / "stderr.txt";
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

}  // namespace toolprocess
