#pragma once

// A plug-in library loaded from disk, as the host application loads it at
// scan time: the library is opened, PluginDataEntryFunction registers the
// effect (names, entry point, kind, API version), and the registered entry
// point is looked up for EffectInstance.

#include <AE_Effect.h>

#include <filesystem>
#include <string>

namespace nq::host {

struct PluginRegistration {
    std::string name;
    std::string matchName;
    std::string category;
    std::string entryPointName;
    A_long kind = 0;
    A_long apiVersionMajor = 0;
    A_long apiVersionMinor = 0;
    A_long reservedInfo = 0;
};

class PluginLibrary {
public:
    // Opens the library and registers its effect; std::runtime_error naming
    // the library when it cannot be opened, has no PluginDataEntryFunction,
    // registers nothing (or more than once) or lacks the entry point it
    // registered.
    explicit PluginLibrary(const std::filesystem::path& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const PluginRegistration& GetRegistration() const { return mRegistration; }
    PF_EffectMainFunc GetEntryPoint() const { return mEntryPoint; }
    // Any other exported function; null when absent.
    void* FindSymbol(const char* name) const;

private:
    std::filesystem::path mPath;
    void* mHandle = nullptr;
    PluginRegistration mRegistration;
    PF_EffectMainFunc mEntryPoint = nullptr;
};

}  // namespace nq::host
