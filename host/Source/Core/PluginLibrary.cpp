/*
 * Loads a plug-in shared library and calls its PluginDataEntryFunction with a registration
 * callback to learn its names and entry-point name. It then resolves that entry point by name. The
 * loader calls are wrapped once per platform. Any failure after opening closes the library before
 * the exception leaves the constructor, so a constructed PluginLibrary holds an open handle and a
 * resolved entry point.
 */
#include <NqHost/PluginLibrary.h>

#include <NqHost/Host.h>

#include <fmt/format.h>
#include <fmt/std.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>
#include <string>

namespace nq::host {

namespace {

// The system's loader: LoadLibraryW on Windows, dlopen elsewhere. Open
// returns null with the loader's reason in `error`.
#if defined(_WIN32)
void* OpenLibrary(const std::filesystem::path& path, std::string& error) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        error = fmt::format("LoadLibraryW failed with error {}", GetLastError());
    }
    return reinterpret_cast<void*>(module);
}
void CloseLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
void* LibrarySymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
void* OpenLibrary(const std::filesystem::path& path, std::string& error) {
    // RTLD_NOW resolves every symbol at open, so missing imports fail here rather than at a first
    // call. RTLD_LOCAL keeps the plug-in's symbols out of later lookups in other libraries.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = dlerror();
    }
    return handle;
}
void CloseLibrary(void* handle) {
    dlclose(handle);
}
void* LibrarySymbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
#endif

// Reached by Register through the opaque pointer the entry function passes back.
struct RegistrationContext {
    PluginRegistration registration;
    // Counted so that a plug-in that registers zero times, or more than once, is refused.
    int calls = 0;
};

std::string Text(const A_u_char* text) {
    // A null text becomes an empty string rather than undefined construction.
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

PF_Err Register(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName, const A_u_char* category,
                const A_u_char* entryPointName, A_long kind, A_long apiVersionMajor, A_long apiVersionMinor,
                A_long reservedInfo) {
    // inPtr is the context the constructor passed to the entry function. A repeated call
    // overwrites the earlier registration, but the count still records it.
    auto& context = *static_cast<RegistrationContext*>(inPtr);
    ++context.calls;
    context.registration = {Text(name), Text(matchName), Text(category), Text(entryPointName), kind,
                            apiVersionMajor, apiVersionMinor, reservedInfo};
    return PF_Err_NONE;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::filesystem::path& path) : mPath(path) {
    std::string error;
    mHandle = OpenLibrary(path, error);
    if (mHandle == nullptr) {
        throw std::runtime_error(fmt::format("Failed to open the plug-in library {}: {}", path, error));
    }
    try {
        auto entry = reinterpret_cast<PF_PluginDataEntryFunc>(FindSymbol("PluginDataEntryFunction"));
        if (entry == nullptr) {
            throw std::runtime_error(fmt::format("The plug-in library {} has no PluginDataEntryFunction", path));
        }
        RegistrationContext context;
        SPBasicSuite* basic = nullptr;
        // Host::Current throws logic_error when no host exists, and basic is then passed as null.
        try {
            basic = Host::Current().GetBasicSuite();
        } catch (const std::logic_error&) {
            // Registration needs no suites; a scan may run without a host.
        }
        // "nqhost" and "1.0" are passed as the host's name and version strings.
        const PF_Err err = entry(&context, &Register, basic, "nqhost", "1.0");
        // Fails on an error result or on anything other than exactly one registration, for example
        // two calls with PF_Err_NONE.
        if (err != PF_Err_NONE || context.calls != 1) {
            throw std::runtime_error(fmt::format("The plug-in library {} registered {} times with result {}", path,
                                                 context.calls, err));
        }
        mRegistration = std::move(context.registration);
        // The symbol to resolve is the name the plug-in registered, not a fixed one.
        mEntryPoint = reinterpret_cast<PF_EffectMainFunc>(FindSymbol(mRegistration.entryPointName.c_str()));
        if (mEntryPoint == nullptr) {
            throw std::runtime_error(fmt::format("The plug-in library {} has no entry point \"{}\"", path,
                                                 mRegistration.entryPointName));
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the open handle is closed here
        // before rethrowing.
        CloseLibrary(mHandle);
        throw;
    }
}

PluginLibrary::~PluginLibrary() {
    if (mHandle != nullptr) {
        CloseLibrary(mHandle);
    }
}

void* PluginLibrary::FindSymbol(const char* name) const {
    return LibrarySymbol(mHandle, name);
}

}  // namespace nq::host
