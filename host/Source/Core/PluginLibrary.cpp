#include <NqHost/PluginLibrary.h>

#include <NqHost/Host.h>

#include <fmt/format.h>
#include <fmt/std.h>

#include <dlfcn.h>

#include <stdexcept>

namespace nq::host {

namespace {

struct RegistrationContext {
    PluginRegistration registration;
    int calls = 0;
};

std::string Text(const A_u_char* text) {
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

PF_Err Register(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName, const A_u_char* category,
                const A_u_char* entryPointName, A_long kind, A_long apiVersionMajor, A_long apiVersionMinor,
                A_long reservedInfo) {
    auto& context = *static_cast<RegistrationContext*>(inPtr);
    ++context.calls;
    context.registration = {Text(name), Text(matchName), Text(category), Text(entryPointName), kind,
                            apiVersionMajor, apiVersionMinor, reservedInfo};
    return PF_Err_NONE;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::filesystem::path& path) : mPath(path) {
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        throw std::runtime_error(fmt::format("Failed to open the plug-in library {}: {}", path, dlerror()));
    }
    try {
        auto entry = reinterpret_cast<PF_PluginDataEntryFunc>(FindSymbol("PluginDataEntryFunction"));
        if (entry == nullptr) {
            throw std::runtime_error(fmt::format("The plug-in library {} has no PluginDataEntryFunction", path));
        }
        RegistrationContext context;
        SPBasicSuite* basic = nullptr;
        try {
            basic = Host::Current().GetBasicSuite();
        } catch (const std::logic_error&) {
            // Registration needs no suites; a scan may run without a host.
        }
        const PF_Err err = entry(&context, &Register, basic, "nqhost", "1.0");
        if (err != PF_Err_NONE || context.calls != 1) {
            throw std::runtime_error(fmt::format("The plug-in library {} registered {} times with result {}", path,
                                                 context.calls, err));
        }
        mRegistration = std::move(context.registration);
        mEntryPoint = reinterpret_cast<PF_EffectMainFunc>(FindSymbol(mRegistration.entryPointName.c_str()));
        if (mEntryPoint == nullptr) {
            throw std::runtime_error(fmt::format("The plug-in library {} has no entry point \"{}\"", path,
                                                 mRegistration.entryPointName));
        }
    } catch (...) {
        dlclose(mHandle);
        throw;
    }
}

PluginLibrary::~PluginLibrary() {
    if (mHandle != nullptr) {
        dlclose(mHandle);
    }
}

void* PluginLibrary::FindSymbol(const char* name) const {
    return dlsym(mHandle, name);
}

}  // namespace nq::host
