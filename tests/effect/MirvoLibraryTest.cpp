// The built plug-in library, loaded from disk and driven by the in-process
// host with nothing registered by the test: global setup and its output
// flags, parameter setup with the whole description reaching the host,
// sequence data, and a clean teardown. Global setup makes the render on the
// machine's device: Vulkan on Linux; on Windows (Mirvo.dll, run under Wine)
// Direct3D 12, where no shader of this build can run.

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ParamDefinitionLog.h>
#include <NqHost/ParamStore.h>
#include <NqHost/PluginLibrary.h>
#include <NqHost/ScriptHost.h>
#include <NqHost/SmartRender.h>

#include <AE_EffectCBSuites.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "EffectHostFixture.h"

namespace {

constexpr std::array<uint8_t, 16> kRecord = {0x01, 0x54, 0x45, 0x4D, 0x50, 0x00, 0x00, 0x00,
                                             0x08, 0x00, 0x00, 0x00, 0x00, 0x06, 0x08, 0x00};

// The library stays loaded while the effect instance runs its code.
struct LoadedLibrary {
    nq::host::PluginLibrary mLibrary{NQ_MIRVO_LIBRARY};
};

class MirvoLibrary : protected LoadedLibrary, public nq::test::EffectHostTest {
protected:
    MirvoLibrary() : EffectHostTest(mLibrary.GetEntryPoint(), {.needsVulkan = true, .defineParameters = false}) {}

    std::vector<uint8_t> Bytes(PF_Handle handle) {
        auto& handles = mHost.Handles();
        const size_t size = handles.GetSize(handle);
        const auto* bytes = static_cast<const uint8_t*>(handles.Lock(handle));
        std::vector<uint8_t> copy(bytes, bytes + size);
        handles.Unlock(handle);
        return copy;
    }
};

TEST_F(MirvoLibrary, GlobalSetupReportsTheOutputFlags) {
    EXPECT_EQ(mGlobalSetup.out.out_flags, 0x02008050);
    EXPECT_EQ(mGlobalSetup.out.out_flags2, 0x08801402);
    EXPECT_NE(mEffect.GetGlobalData(), nullptr);
}

struct HostParamFact {
    PF_ParamIndex index;
    PF_ParamType type;
    const char* name;
    A_long id;
};

TEST_F(MirvoLibrary, EveryParameterReachesTheHost) {
    const auto setup = mStore.Setup();
    ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;
    EXPECT_TRUE(mStore.Problems().empty()) << nq::host::testing::JoinProblems(mStore.Problems());
    EXPECT_TRUE(mLog.Problems().empty()) << nq::host::testing::JoinProblems(mLog.Problems());
    // 197 defined positions (the source layer is the host's own parameter
    // 0), four of them Angle3D taking three host parameters each.
    EXPECT_EQ(mStore.Count(), 205);
    const auto defs = mLog.Definitions();
    ASSERT_EQ(defs.size(), 204u);

    // Names of entries this host does not define never reach it.
    std::set<std::string> names;
    std::set<A_long> ids;
    for (const auto& added : defs) {
        names.insert(added.def.name);
        EXPECT_TRUE(ids.insert(added.def.uu.id).second) << "id " << added.def.uu.id << " twice";
    }
    for (const char* absent : {"Camera", "Placeholder", "Open Obj Model", "Reset Obj Model", "Color Space", "Debug",
                               "Flow Noise Edit Factor Ramp", "Gradient Color", "Edit Gradient", "Width Ramp Show Control",
                               "Fog Color Gradient Color", "Capture GAPI Calls", "Angle Of View"}) {
        EXPECT_EQ(names.count(absent), 0u) << absent;
    }
    for (A_long absentId : {2, 3, 213, 214, 561, 575, 576, 37, 58, 67, 72, 73, 276}) {
        EXPECT_EQ(ids.count(absentId), 0u) << absentId;
    }

    // Host index -> what the host holds. Percent sliders hold percent, angles
    // degrees, popups count from 1.
    auto def = [&](PF_ParamIndex index) { return mStore.Definition(index); };
    const std::vector<HostParamFact> facts = {
        {0, PF_Param_LAYER, "Input", 0},
        {1, PF_Param_NO_DATA, "", 596},  // the version logo, drawn by the effect
        {2, PF_Param_BUTTON, "", 597},
        {3, PF_Param_POPUP, "Blend Mode", 138},
        {4, PF_Param_CHECKBOX, "Draw Source", 137},
        {6, PF_Param_GROUP_START, "Wires Source", 139},
        {7, PF_Param_POPUP, "Source Type", 140},
        {8, PF_Param_LAYER, "Obj Model", 212},  // a path chosen as footage
        {9, PF_Param_CHECKBOX, "Use Separate Model Texture", 332},
        {10, PF_Param_LAYER, "Model Texture", 333},
        {12, PF_Param_FLOAT_SLIDER, "Contour Depth", 377},
        {20, PF_Param_COLOR, "Model Color", 250},
        {21, PF_Param_SLIDER, "Model Scattering Seed", 216},
        {27, PF_Param_GROUP_END, "", 142},
        {28, PF_Param_GROUP_START, "Model Align", 364},
        {30, PF_Param_POINT_3D, "Align Anchor Point", 232},
        {33, PF_Param_ANGLE, "X Align Rotation", 373},
        {35, PF_Param_ANGLE, "Z Align Rotation", 375},
        {36, PF_Param_GROUP_END, "", 376},
    };
    for (const auto& fact : facts) {
        SCOPED_TRACE("host index " + std::to_string(fact.index));
        const PF_ParamDef d = def(fact.index);
        EXPECT_EQ(d.param_type, fact.type);
        EXPECT_STREQ(d.name, fact.name);
        EXPECT_EQ(d.uu.id, fact.id);
    }
    // Find host parameters by their id from here on.
    auto byId = [&](A_long id) {
        for (PF_ParamIndex i = 1; i < mStore.Count(); ++i) {
            if (def(i).uu.id == id) {
                return def(i);
            }
        }
        ADD_FAILURE() << "no host parameter with id " << id;
        return PF_ParamDef{};
    };
    const PF_ParamDef sourceType = byId(140);
    EXPECT_EQ(sourceType.u.pd.num_choices, 4);
    EXPECT_EQ(sourceType.u.pd.dephault, 1);
    EXPECT_STREQ(sourceType.u.pd.u.namesptr, "Extrude Source Contours|3D Model|Sphere|Rounded Box");
    EXPECT_EQ(byId(481).u.pd.dephault, 2);  // Flow Noise Type: Curl
    EXPECT_EQ(byId(355).u.bd.dephault, 1);  // Show Gizmos
    EXPECT_EQ(byId(137).u.bd.dephault, 0);  // Draw Source

    const PF_ParamDef wires = byId(4);
    EXPECT_EQ(wires.param_type, PF_Param_SLIDER);
    EXPECT_EQ(wires.u.sd.dephault, 500);
    EXPECT_EQ(wires.u.sd.valid_min, 1);
    EXPECT_EQ(wires.u.sd.valid_max, 10000000);
    EXPECT_EQ(wires.u.sd.slider_min, 1);
    EXPECT_EQ(wires.u.sd.slider_max, 1000);
    const PF_ParamDef seed = byId(114);  // DOF Random Seed: valid from 1
    EXPECT_EQ(seed.u.sd.dephault, 1);
    EXPECT_EQ(seed.u.sd.valid_min, 1);
    EXPECT_EQ(seed.u.sd.slider_min, 1);

    const PF_ParamDef alpha = byId(261);
    EXPECT_EQ(alpha.param_type, PF_Param_FLOAT_SLIDER);
    EXPECT_FLOAT_EQ(alpha.u.fs_d.dephault, 50.0f);
    EXPECT_FLOAT_EQ(alpha.u.fs_d.valid_min, 0.0f);
    EXPECT_FLOAT_EQ(alpha.u.fs_d.valid_max, 100.0f);
    EXPECT_EQ(alpha.u.fs_d.precision, 1);
    EXPECT_EQ(alpha.u.fs_d.display_flags, PF_ValueDisplayFlag_PERCENT);
    const PF_ParamDef nearPlane = byId(68);
    EXPECT_FLOAT_EQ(nearPlane.u.fs_d.dephault, 100.0f);
    EXPECT_FLOAT_EQ(nearPlane.u.fs_d.valid_min, 10.0f);
    EXPECT_FLOAT_EQ(nearPlane.u.fs_d.slider_min, 10.0f);
    EXPECT_FLOAT_EQ(nearPlane.u.fs_d.slider_max, 1000.0f);
    const PF_ParamDef diameter = byId(96);  // Wire Diameter: valid 0.. (open above)
    EXPECT_FLOAT_EQ(diameter.u.fs_d.dephault, 1.5f);
    EXPECT_TRUE(std::isfinite(diameter.u.fs_d.valid_max));
    EXPECT_GE(diameter.u.fs_d.valid_max, 1e38f);
    EXPECT_EQ(diameter.u.fs_d.precision, 1);

    const PF_ParamDef color = byId(250);
    EXPECT_EQ(color.param_type, PF_Param_COLOR);
    EXPECT_EQ(color.u.cd.dephault.red, 255);
    EXPECT_EQ(color.u.cd.dephault.blue, 255);

    // Custom values: arbitrary data with the framework's handlers.
    for (A_long id : {479, 482, 98, 150, 166, 224}) {
        EXPECT_EQ(byId(id).param_type, PF_Param_ARBITRARY_DATA) << id;
    }
    // Angle3D: three angles in a row; Point3: one 3-D point.
    const PF_ParamDef rotationX = byId(33);
    EXPECT_EQ(rotationX.param_type, PF_Param_ANGLE);
    EXPECT_STREQ(rotationX.name, "X Rotation");
    EXPECT_EQ(byId(34).param_type, PF_Param_ANGLE);
    EXPECT_EQ(byId(35).param_type, PF_Param_ANGLE);
    EXPECT_EQ(byId(17).param_type, PF_Param_POINT_3D);
}

TEST_F(MirvoLibrary, SequenceDataRoundTrip) {
    auto seq = [&](PF_Cmd cmd) {
        const auto result = mEffect.Call(cmd);
        EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
        return result;
    };
    const size_t liveBefore = mHost.Handles().LiveCount();
    seq(PF_Cmd_SEQUENCE_SETUP);
    PF_Handle placeholder = mEffect.GetSequenceData();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(Bytes(placeholder), std::vector<uint8_t>{0});

    // The flattened copy on request: the 16-byte record, the placeholder stays.
    const auto flattened = seq(PF_Cmd_GET_FLATTENED_SEQUENCE_DATA);
    EXPECT_EQ(flattened.flattened, std::vector<uint8_t>(kRecord.begin(), kRecord.end()));
    EXPECT_EQ(mEffect.GetSequenceData(), placeholder);
    EXPECT_EQ(Bytes(placeholder), std::vector<uint8_t>{0});

    // Flatten replaces the placeholder by the record.
    seq(PF_Cmd_SEQUENCE_FLATTEN);
    PF_Handle flat = mEffect.GetSequenceData();
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(mHost.Handles().IsLive(placeholder));
    EXPECT_EQ(Bytes(flat), std::vector<uint8_t>(kRecord.begin(), kRecord.end()));

    // Resetup from the record gives a fresh placeholder; the record stays
    // the host's, which frees it.
    seq(PF_Cmd_SEQUENCE_RESETUP);
    PF_Handle fresh = mEffect.GetSequenceData();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, flat);
    EXPECT_EQ(Bytes(fresh), std::vector<uint8_t>{0});
    EXPECT_FALSE(mHost.Handles().IsLive(flat));

    seq(PF_Cmd_SEQUENCE_SETDOWN);
    EXPECT_FALSE(mHost.Handles().IsLive(fresh));
    EXPECT_EQ(mEffect.GetSequenceData(), nullptr);
    EXPECT_EQ(mHost.Handles().LiveCount(), liveBefore) << "no sequence-data handle is left live";
    // Setdown without sequence data does nothing.
    seq(PF_Cmd_SEQUENCE_SETDOWN);
}

TEST(MirvoLibraryTeardown, EverythingGoesBackToTheHost) {
#if !defined(_WIN32)
    if (const auto missing = nq::test::MissingVulkanDevice()) {
        GTEST_SKIP() << "No Vulkan device: " << *missing;
    }
#endif
    nq::host::Host host;
    {
        nq::host::PluginLibrary library(NQ_MIRVO_LIBRARY);
        nq::host::EffectInstance effect(host, library.GetEntryPoint());
        nq::host::ParamStore store(effect);
        nq::host::ParamDefinitionLog log(effect, &store);
        const auto setup = effect.Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;
        ASSERT_EQ(store.Setup().err, PF_Err_NONE);
        ASSERT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETUP).err, PF_Err_NONE);
        ASSERT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETDOWN).err, PF_Err_NONE);
        store.Release();
        const auto setdown = effect.Call(PF_Cmd_GLOBAL_SETDOWN);
        EXPECT_EQ(setdown.err, PF_Err_NONE) << setdown.message;
        EXPECT_EQ(host.Handles().LiveCount(), 0u);
    }
    NQ_EXPECT_HOST_CLEAN(host);
}

#if defined(_WIN32)
// The names in the export table of a loaded module, sorted.
std::vector<std::string> ExportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (directory.Size == 0) {
        return names;
    }
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Mirvo.dll exports the two entry points and the three version functions and
// nothing else; the host registers it as the effect it is.
TEST(MirvoLibraryExports, OnlyTheEntryPointsAndVersionFunctions) {
    nq::host::PluginLibrary library(NQ_MIRVO_LIBRARY);
    const HMODULE module = GetModuleHandleW(std::filesystem::path(NQ_MIRVO_LIBRARY).filename().c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ExportedNames(module), (std::vector<std::string>{"EffectMain", "PluginDataEntryFunction",
                                                                "nqGetBugVersion", "nqGetMajorVersion",
                                                                "nqGetMinorVersion"}));
    const nq::host::PluginRegistration& registration = library.GetRegistration();
    EXPECT_EQ(registration.name, "Mirvo");
    EXPECT_EQ(registration.matchName, "quorvane Mirvo");
    EXPECT_EQ(registration.category, "quorvane");
    EXPECT_EQ(registration.entryPointName, "EffectMain");
    EXPECT_EQ(registration.kind, PF_Kind_EFFECT);
    EXPECT_EQ(registration.apiVersionMajor, 13);
    EXPECT_EQ(registration.apiVersionMinor, 29);
    EXPECT_EQ(registration.reservedInfo, 8);
    using Version = int32_t (*)();
    const struct {
        const char* name;
        int32_t value;
    } versions[] = {{"nqGetMajorVersion", 1}, {"nqGetMinorVersion", 0}, {"nqGetBugVersion", 0}};
    for (const auto& version : versions) {
        const auto function = reinterpret_cast<Version>(library.FindSymbol(version.name));
        ASSERT_NE(function, nullptr) << version.name;
        EXPECT_EQ(function(), version.value) << version.name;
    }
}

// The effect in a composition, its parameters defined: its render is the
// Direct3D 12 one, made on the device Wine offers.
class MirvoOnDirect3D12 : protected LoadedLibrary, public nq::test::EffectHostTest {
protected:
    MirvoOnDirect3D12() : EffectHostTest(mLibrary.GetEntryPoint(), {.width = 64, .height = 48}) {}

    // The parameter of that name; a button is found by the text on it too.
    PF_ParamIndex IndexNamed(std::string_view name) {
        for (PF_ParamIndex index = 1; index < mStore.Count(); ++index) {
            const PF_ParamDef def = mStore.Definition(index);
            if (name == def.name || (def.param_type == PF_Param_BUTTON && def.u.button_d.u.namesptr != nullptr &&
                                     name == def.u.button_d.u.namesptr)) {
                return index;
            }
        }
        ADD_FAILURE() << "no parameter named " << name;
        return 0;
    }
};

TEST_F(MirvoOnDirect3D12, RenderInfoNamesTheDevice) {
    PF_UserChangedParamExtra extra{};
    extra.param_index = IndexNamed("Render Info");
    const auto result = mStore.Call(PF_Cmd_USER_CHANGED_PARAM, nullptr, &extra);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    const auto& shown = mModel.Scripts().Shown();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_FALSE(shown[0].texts.empty());
    const std::string& devices = shown[0].texts[0];
    std::printf("The Direct3D 12 render's devices: %s\n", devices.c_str());
    EXPECT_EQ(devices.find("No suitable render device"), std::string::npos) << devices;
    EXPECT_NE(devices.find(":\n  Max Texture Size: "), std::string::npos) << devices;
}

TEST_F(MirvoOnDirect3D12, AFrameFailsNamingTheShaderCodeThatCannotRun) {
    nq::host::SmartRenderHost render(mEffect, &mStore);
    nq::host::SmartRenderRequest request;
    request.rect = {0, 0, 64, 48};
    const auto result = render.Render(request);
    ASSERT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
    ASSERT_TRUE(result.rendered);
    EXPECT_NE(result.render.err, PF_Err_NONE);
    std::printf("The frame's message: %s\n", result.render.message.c_str());
    EXPECT_NE(result.render.message.find("cannot run on Direct3D 12"), std::string::npos) << result.render.message;
    EXPECT_NE(result.render.message.find("SPIR-V"), std::string::npos) << result.render.message;
}
#endif

// The value following the property `reversedKey` (its four characters
// reversed, as the PiPL stores them) in the PiPL bytes, or -1.
int64_t PiPLValue(const std::vector<uint8_t>& pipl, const char* reversedKey) {
    for (size_t i = 0; i + 20 <= pipl.size(); ++i) {
        if (std::memcmp(pipl.data() + i, "MIB8", 4) == 0 && std::memcmp(pipl.data() + i + 4, reversedKey, 4) == 0) {
            // kind, key, id (4), length (4), value
            uint32_t value = 0;
            std::memcpy(&value, pipl.data() + i + 16, 4);
            return value;
        }
    }
    return -1;
}

#if defined(_WIN32)
// The library's PiPL resource (type "PIPL", identifier 16000, US English)
// declares the same output flags.
TEST(MirvoLibraryPiPL, DeclaresTheOutputFlags) {
    const HMODULE module = LoadLibraryExW(std::filesystem::path(NQ_MIRVO_LIBRARY).c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << GetLastError();
    const HRSRC resource = FindResourceExW(module, L"PIPL", MAKEINTRESOURCEW(16000), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr) << "no PIPL resource 16000 in US English: " << GetLastError();
    const HGLOBAL loaded = LoadResource(module, resource);
    ASSERT_NE(loaded, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    const std::vector<uint8_t> pipl(bytes, bytes + SizeofResource(module, resource));
    FreeLibrary(module);
    // version 1, reserved 0, 12 properties
    ASSERT_GE(pipl.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(pipl.begin(), pipl.begin() + 10),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_EQ(PiPLValue(pipl, "OLGe"), 0x02008050);
    EXPECT_EQ(PiPLValue(pipl, "2LGe"), 0x08801402);
}
#else
// The PiPL section of the library declares the same output flags: the
// properties 'eGLO' and 'eGL2' (stored with their codes reversed), each
// followed by its four-byte value.
TEST(MirvoLibraryPiPL, DeclaresTheOutputFlags) {
    const auto out = std::filesystem::temp_directory_path() / ("mirvo-effect-pipl-" + std::to_string(::getpid()));
    const std::string command = std::string(NQ_OBJCOPY) + " -O binary --only-section=.pipl '" + NQ_MIRVO_LIBRARY +
                                "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> section((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(out);
    EXPECT_EQ(PiPLValue(section, "OLGe"), 0x02008050);
    EXPECT_EQ(PiPLValue(section, "2LGe"), 0x08801402);
}
#endif

}  // namespace
