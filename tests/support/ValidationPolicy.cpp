#include "ValidationPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace nq::test {

namespace {

// Messages of the driver or the validation layer itself, not of our use of
// Vulkan: each with the id it carries (or a part of its text) and why it
// cannot be mended at its cause.
struct Suppression {
    std::string_view id;
    std::string_view textPart;
    std::string_view reason;
};

// None is needed today: every GPU test runs without a message on lavapipe
// with the Khronos layer. The empty entry only keeps the array non-empty; an
// entry with neither id nor text matches nothing.
constexpr Suppression kSuppressions[] = {
    {"", "", ""},
};

bool IsSuppressed(const ValidationMessage& message) {
    for (const Suppression& suppression : kSuppressions) {
        if (suppression.id.empty() && suppression.textPart.empty()) {
            continue;
        }
        const bool idMatches = suppression.id.empty() || message.id == suppression.id;
        const bool textMatches =
            suppression.textPart.empty() || message.text.find(suppression.textPart) != std::string::npos;
        if (idMatches && textMatches) {
            return true;
        }
    }
    return false;
}

const char* LogPath() {
    const char* path = std::getenv("NQ_VULKAN_VALIDATION_LOG");
    return path != nullptr && *path != '\0' ? path : nullptr;
}

class ValidationListener : public ::testing::EmptyTestEventListener {
public:
    explicit ValidationListener(bool ownsFile) : mOwnsFile(ownsFile) {}

    // Messages between two tests belong to neither; they are said, not lost.
    void OnTestStart(const ::testing::TestInfo&) override {
        for (const ValidationMessage& message : TakeValidationMessages()) {
            std::fprintf(stderr, "Vulkan validation %s between tests %s: %s\n", message.error ? "error" : "warning",
                         message.id.c_str(), message.text.c_str());
        }
    }

    // Runs before the result printer (end events go to the listeners in
    // reverse order), so the failure belongs to the test that just ran.
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const ValidationMessage& message : TakeValidationMessages()) {
            ADD_FAILURE() << "Vulkan validation " << (message.error ? "error " : "warning ") << message.id << ": "
                          << message.text;
        }
    }

    // Messages outside any test (a static render's teardown) cannot fail a
    // test; they are said, and the run fails.
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        const std::vector<ValidationMessage> left = TakeValidationMessages();
        for (const ValidationMessage& message : left) {
            std::fprintf(stderr, "Vulkan validation %s outside any test %s: %s\n", message.error ? "error" : "warning",
                         message.id.c_str(), message.text.c_str());
        }
        if (mOwnsFile) {
            std::error_code ignored;
            std::filesystem::remove(LogPath(), ignored);
        }
        if (!left.empty()) {
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

private:
    bool mOwnsFile;
};

}  // namespace

std::vector<ValidationMessage> TakeValidationMessages() {
    std::vector<ValidationMessage> messages;
    const char* path = LogPath();
    if (path == nullptr) {
        return messages;
    }
    bool any = false;
    {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            any = true;
            ValidationMessage message;
            const size_t first = line.find('\t');
            const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
            if (second == std::string::npos) {
                message.error = true;
                message.text = line;  // not ours to parse; report it whole
            } else {
                message.error = line[0] == 'E';
                message.id = line.substr(first + 1, second - first - 1);
                message.text = line.substr(second + 1);
            }
            if (!IsSuppressed(message)) {
                messages.push_back(std::move(message));
            }
        }
    }
    if (any) {
        std::ofstream truncate(path, std::ios::trunc);
    }
    return messages;
}

void InstallValidationPolicy() {
    const char* requested = std::getenv("NQ_VULKAN_VALIDATION");
    if (requested == nullptr || std::strcmp(requested, "1") != 0) {
        return;
    }
    const bool ownsFile = LogPath() == nullptr;
    if (ownsFile) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("nq-validation-" + std::to_string(::getpid()) + ".log");
#if defined(_WIN32)
        _putenv_s("NQ_VULKAN_VALIDATION_LOG", path.string().c_str());
#else
        ::setenv("NQ_VULKAN_VALIDATION_LOG", path.c_str(), 1);
#endif
    }
    // The file is made by the first message; what a given file held before
    // the first test is said at its start (see OnTestStart).
    ::testing::UnitTest::GetInstance()->listeners().Append(new ValidationListener(ownsFile));
}

}  // namespace nq::test
