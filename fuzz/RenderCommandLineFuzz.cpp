// mirvo-render's command line and values file, as a user gives them: any
// arguments and any values-file text are either refused with an InputError
// naming the input, or give settings the render can use - a frame rate and
// frames the host can time, sizes in range - and values that, checked
// against parameters of every kind (names shared by groups among them),
// are again either refused with an InputError or assigned.
//
// An input is the values file's text, then the arguments, separated by NUL
// bytes. "values.json" and "image.png" in an argument name files of the
// target's own folder: the values file and a small PNG. Inputs naming a path
// with '/' are skipped, so that no folder but the working one is read.

#include "FuzzSupport.h"

#include "ParamValues.h"
#include "PngFile.h"
#include "RenderOptions.h"

#include <NqHost/ParamStore.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nq::tool::HostParameter;

const char kPopupItems[] = "Extrude Source Contours|3D Model|Sphere|Rounded Box";

HostParameter Param(PF_ParamType type, const char* name, std::vector<HostParameter>& parameters) {
    HostParameter parameter;
    parameter.index = static_cast<PF_ParamIndex>(parameters.size());
    parameter.def.param_type = type;
    std::strncpy(parameter.def.name, name, sizeof(parameter.def.name) - 1);
    parameter.def.uu.id = parameter.index + 1;
    return parameter;
}

// A parameter of every kind the tool sets, and "Scale" in two groups.
const nq::tool::ParameterTable& Table() {
    static const nq::tool::ParameterTable table = [] {
        std::vector<HostParameter> parameters;
        const auto add = [&](PF_ParamType type, const char* name) -> HostParameter& {
            parameters.push_back(Param(type, name, parameters));
            return parameters.back();
        };
        add(PF_Param_LAYER, "Input");
        HostParameter& popup = add(PF_Param_POPUP, "Source Type");
        popup.def.u.pd.num_choices = 4;
        popup.def.u.pd.value = 1;
        popup.def.u.pd.u.namesptr = kPopupItems;
        HostParameter& level = add(PF_Param_FLOAT_SLIDER, "Level");
        level.def.u.fs_d.valid_min = -1.0f;
        level.def.u.fs_d.valid_max = 1.0f;
        HostParameter& count = add(PF_Param_SLIDER, "Count");
        count.def.u.sd.valid_min = 0;
        count.def.u.sd.valid_max = 10;
        add(PF_Param_CHECKBOX, "Enabled");
        add(PF_Param_COLOR, "Tint");
        add(PF_Param_ANGLE, "Turn");
        add(PF_Param_GROUP_START, "Distortion");
        HostParameter& scale = add(PF_Param_FLOAT_SLIDER, "Scale");
        scale.def.u.fs_d.valid_max = 200.0f;
        scale.def.u.fs_d.display_flags = PF_ValueDisplayFlag_PERCENT;
        add(PF_Param_GROUP_END, "");
        add(PF_Param_GROUP_START, "Transform");
        add(PF_Param_FLOAT_SLIDER, "Scale").def.u.fs_d.valid_max = 10.0f;
        add(PF_Param_POINT_3D, "Anchor");
        add(PF_Param_GROUP_END, "");
        add(PF_Param_LAYER, "Obj Model");
        add(PF_Param_BUTTON, "Fit Model");
        add(PF_Param_ARBITRARY_DATA, "Gradient");
        add(PF_Param_POINT, "Centre");
        return nq::tool::ParameterTable(std::move(parameters));
    }();
    return table;
}

// The target's folder, made once, with a small PNG; removed when the
// fuzzer exits.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-render-command-line-XXXXXX").string();
        NQ_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        nq::tool::WritePngAtomically(std::filesystem::path(pattern) / "image.png",
                                     {3, 2, 8, std::vector<uint16_t>(3 * 2 * 4, 128)});
        return std::filesystem::path(pattern);
    }();
    // Registered once the folder's path is made, so it runs before the path
    // is destroyed.
    static const bool removed = std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(Folder(), error);
    }) == 0;
    (void)removed;
    return folder;
}

// The files an argument names, in the target's folder.
std::string InFolder(std::string argument) {
    for (const char* name : {"values.json", "image.png"}) {
        const std::string path = (Folder() / name).string();
        for (size_t at = argument.find(name); at != std::string::npos; at = argument.find(name, at + path.size())) {
            argument.replace(at, std::strlen(name), path);
        }
    }
    return argument;
}

// The settings a render relies on.
void CheckUsable(const nq::tool::RenderOptions& options) {
    NQ_FUZZ_CHECK(options.timeScale > 0 && options.timeStep > 0, "rate %u/%d", options.timeScale, options.timeStep);
    NQ_FUZZ_CHECK(options.firstFrame >= 0 && options.firstFrame <= options.lastFrame &&
                      options.lastFrame <= nq::tool::kMaxFrame,
                  "frames %d-%d", options.firstFrame, options.lastFrame);
    const int64_t time = int64_t(options.lastFrame) * options.timeStep;
    NQ_FUZZ_CHECK(time <= INT32_MAX, "time %lld", static_cast<long long>(time));
    try {
        nq::host::ParamStore::ArbTime(static_cast<A_long>(time), options.timeScale);
    } catch (const std::exception& e) {
        NQ_FUZZ_CHECK(false, "frame %d at %u/%d: %s", options.lastFrame, options.timeScale, options.timeStep,
                      e.what());
    }
    NQ_FUZZ_CHECK(options.width >= 1 && options.width <= nq::tool::kMaxFrameSide && options.height >= 1 &&
                      options.height <= nq::tool::kMaxFrameSide,
                  "size %dx%d", options.width, options.height);
    NQ_FUZZ_CHECK(options.downsampleX >= 1 && options.downsampleX <= options.width && options.downsampleY >= 1 &&
                      options.downsampleY <= options.height,
                  "downsample %dx%d", options.downsampleX, options.downsampleY);
}

// Values either refused with an InputError or assigned; any other exception
// ends the target, as it would end the program.
void Assign(const nq::tool::RenderOptions& options) {
    try {
        nq::tool::ValuesFileAssignments(Table(), options);
    } catch (const nq::tool::InputError&) {
    }
    try {
        nq::tool::SetAssignments(Table(), options);
    } catch (const nq::tool::InputError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\0');
    const std::string values = input.substr(0, end);
    std::vector<std::string> arguments;
    for (size_t at = end; at != std::string::npos && at < input.size();) {
        const size_t next = input.find('\0', at + 1);
        arguments.push_back(input.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    for (std::string& argument : arguments) {
        if (argument.find('/') != std::string::npos) {
            return 0;
        }
        argument = InFolder(argument);
    }
    std::ofstream(Folder() / "values.json", std::ios::binary | std::ios::trunc) << values;

    nq::tool::RenderOptions fromFile;
    try {
        nq::tool::ParseValuesText("--values", "values.json", values, fromFile);
        Assign(fromFile);
    } catch (const nq::tool::InputError&) {
    }
    nq::tool::RenderOptions options;
    try {
        options = nq::tool::ParseOptions(arguments);
    } catch (const nq::tool::InputError&) {
        return 0;
    }
    if (!options.help) {
        CheckUsable(options);
    }
    Assign(options);
    return 0;
}
