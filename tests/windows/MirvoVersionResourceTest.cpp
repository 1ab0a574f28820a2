// Mirvo.dll's identity as Windows shows it: its one version resource is the
// plug-in's own, with the numbers its version functions give. No library
// linked into it brings a version resource of its own (the thread library's
// "POSIX WinThreads for Windows" would otherwise stand for the plug-in).

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Path of the DLL under test, taken from the NQ_MIRVO_LIBRARY macro; both tests read this file.
const std::filesystem::path kLibrary(NQ_MIRVO_LIBRARY);

// One entry per version resource found, as a (name, language) pair; the defaulted == lets
// EXPECT_EQ compare whole lists, order included.
struct ResourceId {
    std::wstring name;  // "#<number>" for a numbered resource
    WORD language;

    bool operator==(const ResourceId&) const = default;
};

// gtest calls this to print ids in failure messages; the wide name is narrowed through
// filesystem::path, and the stream is set back to decimal so later output is not left in hex.
void PrintTo(const ResourceId& id, std::ostream* out) {
    *out << std::filesystem::path(id.name).string() << " language 0x" << std::hex << id.language << std::dec;
}

// A numbered resource arrives as an integer cast to a pointer, which IS_INTRESOURCE detects; id 1
// becomes "#1", the form the test expects.
std::wstring ResourceName(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) {
        return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
    }
    return name;
}

// Appends each language of one resource name to the vector whose address came through the
// LONG_PTR; returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR name, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<ResourceId>*>(found)->push_back({ResourceName(name), language});
    return TRUE;
}

// For each name, enumerates its languages into the same vector; a FALSE result here stops the
// enumeration of names.
BOOL CALLBACK CollectName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR found) {
    return EnumResourceLanguagesW(module, type, name, CollectLanguage, found);
}

// Every version resource of the file, in every language.
std::vector<ResourceId> VersionResources(const std::filesystem::path& file) {
    // Loaded only as data and image resources, so no entry point runs and no dependent libraries
    // load.
    const HMODULE module =
        LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        ADD_FAILURE() << "LoadLibraryExW failed with error " << GetLastError();
        return {};
    }
    std::vector<ResourceId> found;
    // Type 16 is RT_VERSION. A file with no version resource at all fails with
    // ERROR_RESOURCE_TYPE_NOT_FOUND, which is not reported here: the empty list then fails the
    // caller's comparison instead.
    if (!EnumResourceNamesW(module, MAKEINTRESOURCEW(16), CollectName, reinterpret_cast<LONG_PTR>(&found)) &&
        GetLastError() != ERROR_RESOURCE_TYPE_NOT_FOUND) {
        ADD_FAILURE() << "EnumResourceNamesW failed with error " << GetLastError();
    }
    // Freed whether or not the enumeration succeeded.
    FreeLibrary(module);
    return found;
}

// Calls an exported function that takes no arguments and returns int32_t; a missing export records
// a failure and yields -1 so the test goes on. The cast through void* converts the FARPROC.
int32_t ExportedVersion(HMODULE module, const char* name) {
    using Version = int32_t (*)();
    const auto function = reinterpret_cast<Version>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (function == nullptr) {
        ADD_FAILURE() << name << " is not exported";
        return -1;
    }
    return function();
}

TEST(MirvoVersionResource, TheOnlyVersionResourceIsMirvos) {
    // Exactly one version resource, numbered 1, in US English; a second one brought in by a linked
    // library would make the list longer.
    EXPECT_EQ(VersionResources(kLibrary),
              (std::vector<ResourceId>{{L"#1", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}}));

    // Loaded normally this time, because the exported version functions must actually run.
    const HMODULE module = LoadLibraryW(kLibrary.c_str());
    ASSERT_NE(module, nullptr) << "LoadLibraryW failed with error " << GetLastError();
    const int32_t major = ExportedVersion(module, "nqGetMajorVersion");
    const int32_t minor = ExportedVersion(module, "nqGetMinorVersion");
    const int32_t bug = ExportedVersion(module, "nqGetBugVersion");
    FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kLibrary.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "GetFileVersionInfoSizeW failed with error " << GetLastError();
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kLibrary.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The fixed info packs major and minor into the high DWORD and bug into the top of the low
    // one: version 2.5.3 gives MS 0x00020005 and LS 0x00030000.
    const DWORD versionHigh = (DWORD(major) << 16) | DWORD(minor);
    const DWORD versionLow = DWORD(bug) << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwFileVersionLS, versionLow);
    EXPECT_EQ(fixed->dwProductVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwProductVersionLS, versionLow);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));

    // One string table, US English in UTF-16.
    void* translationData = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translationData, &length));
    const auto* translations = static_cast<const WORD*>(translationData);
    // Exactly one language and code-page pair, two WORDs long.
    ASSERT_EQ(length, 2 * sizeof(WORD));
    EXPECT_EQ(translations[0], 0x0409);
    EXPECT_EQ(translations[1], 1200);

    const std::wstring version = std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(bug);
    const std::pair<const wchar_t*, std::wstring> strings[] = {
        {L"CompanyName", L"quorvane"},     {L"FileDescription", L"Mirvo effect plug-in"},
        {L"FileVersion", version},         {L"InternalName", L"Mirvo"},
        {L"OriginalFilename", L"Mirvo.dll"}, {L"ProductName", L"Mirvo"},
        {L"ProductVersion", version},
    };
    for (const auto& [key, expected] : strings) {
        // The block name is the translation checked above, in hex: language 0409 and code page
        // 04B0, which is 1200.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        void* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), &value, &length))
            << "no string " << std::filesystem::path(key).string();
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), expected) << std::filesystem::path(key).string();
    }
}

// Nowhere in the file, not even as a resource the loader does not list: the
// thread library's identity, which its version resource spells in UTF-16.
TEST(MirvoVersionResource, NoLibraryIdentityInTheFile) {
    // Reads the whole file as raw bytes, so text is found even where the resource functions would
    // not list it.
    std::ifstream file(kLibrary, std::ios::binary);
    ASSERT_TRUE(file.is_open());
    const std::string bytes(std::istreambuf_iterator<char>(file), {});
    ASSERT_FALSE(bytes.empty());
    for (const std::u16string text : {u"WinThreads", u"WinPthreadGC", u"MingW-W64 Project"}) {
        // The UTF-16 text's bytes viewed as a narrow string, so std::string::find searches the
        // file for its wide form.
        const std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
        EXPECT_EQ(bytes.find(wide), std::string::npos)
            << std::filesystem::path(text).string() << " (UTF-16) is in " << kLibrary.string();
    }
}

}  // namespace
