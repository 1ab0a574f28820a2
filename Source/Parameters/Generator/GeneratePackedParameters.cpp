// Build-time generator of everything that follows from the effect's
// parameter description, so that the description stays the one place where
// parameters and packed blocks are defined:
//
//   PackedParameters.hlsli  shader view of the AllParameters block, ramp and
//                           gradient rows, block sizes, parameter indexes and
//                           enumerations;
//   PackedParameters.h      C++ view of the AllParameters and CppParameters
//                           blocks (offsets checked by static_assert), the
//                           Ramps and Gradients layouts, ParamInd and the
//                           enumerations;
//   PackedParameters.js     the packing script: the pack objects, ParamInd
//                           and the enumerations;
//   ParametersEmbedded.cpp  the description and the packing script as
//                           zero-terminated texts of the library.
//
// Usage: GeneratePackedParameters <Description.json> <Enumerations.json> <output dir>
//
// The generator refuses a description that a host would not accept (a slider
// range outside the valid range, a default outside it) and packs that do not
// fit the description: members
// that overlap, leave their pack, straddle a 16-byte row of a constant
// block, or read a source parameter whose control does not give the
// member's type. Every refusal names the pack, the member and the value.

#include <PluginBase/JsonText.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot open " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

json ReadJSON(const std::string& path) {
    try {
        return nq::ParseJson(ReadText(path));
    } catch (const json::exception& e) {
        Fail(path + ": " + e.what());
    }
}

// Writes only when the content changed, so that dependants are not rebuilt
// for nothing.
void WriteIfChanged(const std::string& path, const std::string& content) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == content) {
                return;
            }
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Fail("cannot write " + path);
    }
    out << content;
    if (!out) {
        Fail("failed writing " + path);
    }
}

struct Member {
    std::string name;
    std::string type;
    int offset = 0;
    int arraySize = 0;
    int source = -1;
};

struct Pack {
    std::string name;
    int size = 0;
    std::vector<Member> members;
};

int ValuesPerElement(const std::string& type) {
    if (type == "Bool" || type == "Int32" || type == "Float32") {
        return 1;
    }
    if (type == "Vec2") {
        return 2;
    }
    if (type == "Vec3" || type == "Vec4") {
        return 4;
    }
    if (type == "Mat4x4") {
        return 16;
    }
    Fail("unknown member type " + type);
}

int ByteSize(const Member& m) {
    const int values = ValuesPerElement(m.type);
    if (m.arraySize > 0) {
        return values * m.arraySize * 4;
    }
    return m.type == "Vec3" ? 16 : values * 4;
}

// The bytes a member's value fills (a single Vec3 is 16 bytes in the pack but
// holds 12 of data; the shader side sees a float3).
int DataSize(const Member& m) {
    return (m.arraySize <= 0 && m.type == "Vec3") ? 12 : ByteSize(m);
}

bool IsIdentifier(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// "Center + Random + Circle With Noise Step" -> "Center_Random_CircleWithNoiseStep",
// "3D Model" -> "_3DModel", "sRGB" -> "SRGB".
std::string ItemIdentifier(const std::string& item) {
    std::string out;
    bool upper = true;
    for (char c : item) {
        if (c == ' ') {
            upper = true;
            continue;
        }
        if (c == '+') {
            out += '_';
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0]))) {
        out.insert(out.begin(), '_');
    }
    if (!IsIdentifier(out)) {
        Fail("popup item \"" + item + "\" gives no identifier (" + out + ")");
    }
    return out;
}

struct Enumeration {
    std::string name;
    std::vector<std::string> items;
};

struct Model {
    json parameters;
    std::vector<Pack> packs;
    std::vector<std::pair<std::string, int>> paramInd;
    std::vector<Enumeration> enumerations;
};

std::string Control(const Model& model, int index) {
    return model.parameters.at(static_cast<size_t>(index)).at("control").get<std::string>();
}

void CheckSource(const Model& model, const Pack& pack, const Member& m) {
    if (m.source < 0) {
        return;
    }
    const std::string where = "member " + m.name + " of pack " + pack.name;
    if (m.source >= static_cast<int>(model.parameters.size())) {
        Fail(where + ": source parameter " + std::to_string(m.source) + " is outside the description");
    }
    const json& entry = model.parameters.at(static_cast<size_t>(m.source));
    const std::string control = entry.at("control").get<std::string>();
    const std::string valueType = entry.value("valueType", std::string());
    bool ok = false;
    if (m.arraySize > 0) {
        ok = (m.type == "Float32" && control == "Custom" && valueType == "Ramp") ||
             (m.type == "Vec4" && control == "Custom" &&
              (valueType == "Gradient" || valueType == "GradientColorSpace"));
    } else if (m.type == "Bool") {
        ok = control == "Checkbox";
    } else if (m.type == "Int32") {
        ok = control == "IntSlider" || control == "Popup";
    } else if (m.type == "Float32") {
        ok = control == "FloatSlider" || control == "Angle";
    } else if (m.type == "Vec2") {
        ok = control == "Point2";
    } else if (m.type == "Vec3") {
        ok = control == "Color" || control == "Point3" || control == "Angle3D";
    }
    if (!ok) {
        Fail(where + " (" + m.type + (m.arraySize > 0 ? " array" : "") + ") cannot be filled from parameter " +
             std::to_string(m.source) + " of control " + control + (valueType.empty() ? "" : " " + valueType));
    }
}

void CheckLayout(const Pack& pack) {
    std::vector<const Member*> sorted;
    std::set<std::string> names;
    for (const auto& m : pack.members) {
        if (!IsIdentifier(m.name)) {
            Fail("pack " + pack.name + ": member name \"" + m.name + "\" is not an identifier");
        }
        if (!names.insert(m.name).second) {
            Fail("pack " + pack.name + ": member " + m.name + " is listed twice");
        }
        if (m.offset < 0 || m.offset % 4 != 0) {
            Fail("member " + m.name + " of pack " + pack.name + ": offset " + std::to_string(m.offset) +
                 " is not a multiple of 4");
        }
        if (m.offset + ByteSize(m) > pack.size) {
            Fail("member " + m.name + " of pack " + pack.name + " ends at " + std::to_string(m.offset + ByteSize(m)) +
                 ", past the pack's " + std::to_string(pack.size) + " bytes");
        }
        if ((m.type == "Bool" || m.type == "Mat4x4") && m.arraySize > 0) {
            Fail("member " + m.name + " of pack " + pack.name + ": arrays of " + m.type + " are not supported");
        }
        sorted.push_back(&m);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Member* a, const Member* b) { return a->offset < b->offset; });
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Member& prev = *sorted[i - 1];
        if (prev.offset + DataSize(prev) > sorted[i]->offset) {
            Fail("member " + sorted[i]->name + " of pack " + pack.name + " at offset " +
                 std::to_string(sorted[i]->offset) + " overlaps " + prev.name + " at offset " +
                 std::to_string(prev.offset));
        }
    }
}

// A host accepts a slider only when its shown range lies inside its valid
// range and its default is valid; a description that breaks this is refused
// here rather than clamped somewhere later.
void CheckRanges(int index, const json& entry) {
    const std::string control = entry.at("control").get<std::string>();
    if (control != "IntSlider" && control != "FloatSlider") {
        return;
    }
    auto value = [&](const char* key, double otherwise) {
        return entry.contains(key) ? entry.at(key).at("value").get<double>() : otherwise;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double validMin = value("validMin", -inf);
    const double validMax = value("validMax", inf);
    const double displayMin = entry.at("displayMin").at("value").get<double>();
    const double displayMax = entry.at("displayMax").at("value").get<double>();
    const double dflt = value("default", 0.0);
    const std::string where = "parameter " + std::to_string(index) + " (" + entry.at("scriptName").get<std::string>() + ")";
    if (!(validMin <= displayMin && displayMin <= displayMax && displayMax <= validMax)) {
        Fail(where + ": slider range " + std::to_string(displayMin) + ".." + std::to_string(displayMax) +
             " does not lie inside its valid range " + std::to_string(validMin) + ".." + std::to_string(validMax));
    }
    if (!(validMin <= dflt && dflt <= validMax)) {
        Fail(where + ": default " + std::to_string(dflt) + " is outside its valid range " + std::to_string(validMin) +
             ".." + std::to_string(validMax));
    }
}

bool IsConstantBlock(const Pack& pack) {
    return std::all_of(pack.members.begin(), pack.members.end(), [](const Member& m) { return m.arraySize <= 0; });
}

// A pack of only array members of one type with 1024-element rows: a texture
// with one row per member.
bool IsRowPack(const Pack& pack, const std::string& type) {
    return !pack.members.empty() && std::all_of(pack.members.begin(), pack.members.end(), [&](const Member& m) {
        return m.arraySize > 0 && m.type == type && m.arraySize == pack.members.front().arraySize;
    });
}

Model Load(const std::string& descriptionPath, const std::string& enumerationsPath) {
    Model model;
    const json document = ReadJSON(descriptionPath);
    model.parameters = document.at("parameters");
    for (const auto& p : document.at("packs")) {
        Pack pack;
        pack.name = p.at("name").get<std::string>();
        pack.size = p.at("sizeInBytes").get<int>();
        if (!IsIdentifier(pack.name)) {
            Fail("pack name \"" + pack.name + "\" is not an identifier");
        }
        if (p.contains("scriptFunction") && !p.at("scriptFunction").get<std::string>().empty()) {
            Fail("pack " + pack.name + " has a script function; the generated views assume none");
        }
        for (const auto& e : p.at("members")) {
            Member m;
            m.name = e.at("name").get<std::string>();
            m.type = e.at("type").get<std::string>();
            m.offset = e.at("offset").get<int>();
            m.arraySize = e.value("arraySize", 0);
            m.source = e.value("sourceParameter", -1);
            ValuesPerElement(m.type);
            pack.members.push_back(m);
        }
        for (const auto& existing : model.packs) {
            if (existing.name == pack.name) {
                Fail("pack " + pack.name + " is listed twice");
            }
        }
        model.packs.push_back(std::move(pack));
    }
    for (const auto& pack : model.packs) {
        CheckLayout(pack);
        for (const auto& m : pack.members) {
            CheckSource(model, pack, m);
        }
    }

    for (size_t i = 0; i < model.parameters.size(); ++i) {
        CheckRanges(static_cast<int>(i), model.parameters[i]);
    }

    // ParamInd: every entry that some host can define as a parameter of its
    // own. Left out: the entries no host of this framework defines (skipped
    // for every API: "AE", "FxPlug" and "NQ" - the OpenFX hosts are the
    // exception by editor, not API) and the open and reset buttons owned by a
    // FilePath parameter.
    std::set<int> ownedButtons;
    for (const auto& entry : model.parameters) {
        if (entry.at("control") == "FilePath") {
            ownedButtons.insert(entry.at("openButtonIndex").get<int>());
            ownedButtons.insert(entry.at("resetButtonIndex").get<int>());
        }
    }
    std::set<std::string> scriptNames;
    for (size_t i = 0; i < model.parameters.size(); ++i) {
        const json& entry = model.parameters[i];
        const std::string scriptName = entry.at("scriptName").get<std::string>();
        if (!IsIdentifier(scriptName)) {
            Fail("parameter " + std::to_string(i) + ": scriptName \"" + scriptName + "\" is not an identifier");
        }
        if (!scriptNames.insert(scriptName).second) {
            Fail("parameter " + std::to_string(i) + ": scriptName " + scriptName + " is used twice");
        }
        std::set<std::string> skipAPI;
        if (entry.contains("skipAPI")) {
            for (const auto& api : entry.at("skipAPI")) {
                skipAPI.insert(api.get<std::string>());
            }
        }
        const bool noHost = skipAPI.count("AE") && skipAPI.count("FxPlug") && skipAPI.count("NQ");
        if (noHost || ownedButtons.count(static_cast<int>(i))) {
            continue;
        }
        model.paramInd.emplace_back(scriptName, static_cast<int>(i));
    }

    const json enumerations = ReadJSON(enumerationsPath);
    for (const auto& e : enumerations.at("enumerations")) {
        Enumeration enumeration;
        enumeration.name = e.at("name").get<std::string>();
        if (!IsIdentifier(enumeration.name)) {
            Fail("enumeration name \"" + enumeration.name + "\" is not an identifier");
        }
        std::vector<std::string> items;
        bool first = true;
        for (const auto& index : e.at("parameters")) {
            const int i = index.get<int>();
            if (i < 0 || i >= static_cast<int>(model.parameters.size()) || Control(model, i) != "Popup") {
                Fail("enumeration " + enumeration.name + ": parameter " + std::to_string(i) + " is not a Popup");
            }
            const auto choices = model.parameters[static_cast<size_t>(i)].at("enum").at("value").get<std::vector<std::string>>();
            if (first) {
                items = choices;
                first = false;
            } else if (choices != items) {
                Fail("enumeration " + enumeration.name + ": parameter " + std::to_string(i) +
                     " has other items than the first parameter listed");
            }
        }
        if (first) {
            Fail("enumeration " + enumeration.name + " names no parameter");
        }
        std::set<std::string> seen;
        for (const auto& item : items) {
            enumeration.items.push_back(ItemIdentifier(item));
            if (!seen.insert(enumeration.items.back()).second) {
                Fail("enumeration " + enumeration.name + ": item " + enumeration.items.back() + " appears twice");
            }
        }
        model.enumerations.push_back(std::move(enumeration));
    }
    return model;
}

const char* kHeader = "// Generated from the effect's parameter description; do not edit.\n";

// --- HLSL -------------------------------------------------------------------

std::string HlslType(const std::string& type) {
    if (type == "Bool") {
        return "uint";
    }
    if (type == "Int32") {
        return "int";
    }
    if (type == "Float32") {
        return "float";
    }
    if (type == "Vec2") {
        return "float2";
    }
    if (type == "Vec3") {
        return "float3";
    }
    if (type == "Vec4") {
        return "float4";
    }
    Fail("type " + type + " has no shader-side form");
}

// Pads from `at` to `to` with scalars up to a 16-byte row and whole rows
// after it, as constant-buffer packing places them.
void Pad(std::ostringstream& out, int& at, int to, int& padIndex) {
    while (at < to) {
        if (at % 16 == 0 && to - at >= 16) {
            out << "    uint4 _pad" << padIndex++ << ";\n";
            at += 16;
        } else {
            out << "    uint _pad" << padIndex++ << ";\n";
            at += 4;
        }
    }
}

// Offset constant-buffer packing gives a member of `size` data bytes placed
// after `at`: a value that would straddle a 16-byte row starts the next one.
int CBufferPlace(int at, int size) {
    if ((at % 16) + size > 16) {
        return (at + 15) / 16 * 16;
    }
    return at;
}

std::string HlslConstantBlock(const Pack& pack) {
    std::vector<Member> members = pack.members;
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.offset < b.offset; });
    std::ostringstream out;
    out << "// The " << pack.name << " block, " << pack.size
        << " bytes; every member sits at its pack offset (padding explicit).\n";
    out << "struct " << pack.name << "Data {\n";
    int at = 0;
    int padIndex = 0;
    for (const auto& m : members) {
        Pad(out, at, m.offset, padIndex);
        const int size = DataSize(m);
        if (CBufferPlace(at, size) != m.offset) {
            Fail("member " + m.name + " of pack " + pack.name + " at offset " + std::to_string(m.offset) +
                 " straddles a 16-byte row of a constant buffer");
        }
        out << "    " << HlslType(m.type) << " " << m.name << ";  // offset " << m.offset << "\n";
        at = m.offset + size;
    }
    Pad(out, at, pack.size, padIndex);
    out << "};\n";
    return out.str();
}

std::string GenerateHlsl(const Model& model) {
    std::ostringstream out;
    out << kHeader << "#ifndef MIRVO_PACKED_PARAMETERS_HLSLI\n#define MIRVO_PACKED_PARAMETERS_HLSLI\n\n";
    for (const auto& pack : model.packs) {
        out << "static const uint k" << pack.name << "Size = " << pack.size << ";\n";
    }
    out << "\n";
    for (const auto& pack : model.packs) {
        if (IsConstantBlock(pack) && pack.size % 16 == 0) {
            out << HlslConstantBlock(pack) << "\n";
        }
    }
    for (const auto& pack : model.packs) {
        const char* prefix = IsRowPack(pack, "Float32") ? "kRampRow_" : IsRowPack(pack, "Vec4") ? "kGradientRow_" : nullptr;
        if (!prefix) {
            continue;
        }
        out << "// Rows of the " << pack.name << " texture (one row per member, " << pack.members.front().arraySize
            << " texels).\n";
        out << "static const uint k" << pack.name << "RowCount = " << pack.members.size() << ";\n";
        out << "static const uint k" << pack.name << "RowLength = " << pack.members.front().arraySize << ";\n";
        int row = 0;
        for (const auto& m : pack.members) {
            out << "static const uint " << prefix << m.name << " = " << row++ << ";\n";
        }
        out << "\n";
    }
    out << "// Popup values (0-based item positions).\n";
    for (const auto& e : model.enumerations) {
        for (size_t i = 0; i < e.items.size(); ++i) {
            out << "static const int " << e.name << "_" << e.items[i] << " = " << i << ";\n";
        }
    }
    out << "\n#endif\n";
    return out.str();
}

// --- C++ --------------------------------------------------------------------

std::string CppType(const std::string& type) {
    if (type == "Bool") {
        return "uint32_t";
    }
    if (type == "Int32") {
        return "int32_t";
    }
    if (type == "Float32") {
        return "float";
    }
    if (type == "Vec2") {
        return "PackedFloat2";
    }
    if (type == "Vec3") {
        return "PackedFloat3";
    }
    if (type == "Vec4") {
        return "PackedFloat4";
    }
    if (type == "Mat4x4") {
        return "PackedFloat4x4";
    }
    Fail("unknown member type " + type);
}

std::string CppConstantBlock(const Pack& pack) {
    std::vector<Member> members = pack.members;
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.offset < b.offset; });
    std::ostringstream out;
    out << "// The " << pack.name << " block as the packer writes it (" << pack.size << " bytes).\n";
    out << "struct " << pack.name << " {\n";
    int at = 0;
    int padIndex = 0;
    for (const auto& m : members) {
        if (m.offset > at) {
            out << "    uint32_t _pad" << padIndex++ << "[" << (m.offset - at) / 4 << "];\n";
        }
        out << "    " << CppType(m.type) << " " << m.name << ";\n";
        at = m.offset + DataSize(m);
    }
    if (pack.size > at) {
        out << "    uint32_t _pad" << padIndex++ << "[" << (pack.size - at) / 4 << "];\n";
    }
    out << "};\n";
    out << "static_assert(sizeof(" << pack.name << ") == " << pack.size << ");\n";
    for (const auto& m : members) {
        out << "static_assert(offsetof(" << pack.name << ", " << m.name << ") == " << m.offset << ");\n";
    }
    out << "inline constexpr int32_t k" << pack.name << "MemberCount = " << pack.members.size() << ";\n";
    return out.str();
}

std::string GenerateCpp(const Model& model) {
    std::ostringstream out;
    out << kHeader << "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n";
    out << "// Vectors as the packer lays them out: float components, no padding of\n"
           "// their own (a single Vec3 member is followed by 4 bytes of padding).\n";
    out << "struct PackedFloat2 {\n    float x, y;\n};\n";
    out << "struct PackedFloat3 {\n    float x, y, z;\n};\n";
    out << "struct PackedFloat4 {\n    float x, y, z, w;\n};\n";
    out << "struct PackedFloat4x4 {\n    float m[16];\n};\n";
    out << "static_assert(sizeof(PackedFloat3) == 12);\n\n";
    for (const auto& pack : model.packs) {
        out << "inline constexpr char k" << pack.name << "Name[] = \"" << pack.name << "\";\n";
        out << "inline constexpr size_t k" << pack.name << "Size = " << pack.size << ";\n";
    }
    out << "\n";
    for (const auto& pack : model.packs) {
        if (IsConstantBlock(pack)) {
            out << CppConstantBlock(pack) << "\n";
        }
    }
    for (const auto& pack : model.packs) {
        const bool ramps = IsRowPack(pack, "Float32");
        const bool gradients = IsRowPack(pack, "Vec4");
        if (!ramps && !gradients) {
            continue;
        }
        const char* prefix = ramps ? "kRampRow_" : "kGradientRow_";
        const int rowLength = pack.members.front().arraySize;
        out << "// " << pack.name << ": one row per member, " << rowLength << (gradients ? " RGBA float" : " float")
            << " entries each.\n";
        out << "inline constexpr uint32_t k" << pack.name << "RowCount = " << pack.members.size() << ";\n";
        out << "inline constexpr uint32_t k" << pack.name << "RowLength = " << rowLength << ";\n";
        out << "inline constexpr uint32_t k" << pack.name << "RowBytes = " << ByteSize(pack.members.front()) << ";\n";
        int row = 0;
        for (const auto& m : pack.members) {
            if (m.offset != row * ByteSize(pack.members.front())) {
                Fail("member " + m.name + " of pack " + pack.name + " is not at the start of row " +
                     std::to_string(row));
            }
            out << "inline constexpr uint32_t " << prefix << m.name << " = " << row++ << ";\n";
        }
        out << "static_assert(k" << pack.name << "RowCount * k" << pack.name << "RowBytes == k" << pack.name
            << "Size);\n\n";
    }
    out << "// Description indexes (positions in the description) by script name.\n";
    out << "namespace ParamInd {\n";
    for (const auto& [name, index] : model.paramInd) {
        out << "inline constexpr int32_t " << name << " = " << index << ";\n";
    }
    out << "}  // namespace ParamInd\n";
    out << "inline constexpr int32_t kParameterCount = " << model.parameters.size() << ";\n\n";
    out << "// Popup values (0-based item positions).\n";
    for (const auto& e : model.enumerations) {
        out << "enum class " << e.name << " : int32_t {";
        for (size_t i = 0; i < e.items.size(); ++i) {
            out << (i ? ", " : " ") << e.items[i] << " = " << i;
        }
        out << " };\n";
    }
    return out.str();
}

// --- Packing script -----------------------------------------------------------

std::string JsInitial(const Member& m) {
    if (m.arraySize > 0) {
        const int values = ValuesPerElement(m.type);
        std::string count = values == 1 ? std::to_string(m.arraySize)
                                        : std::to_string(values) + " * " + std::to_string(m.arraySize);
        return (m.type == "Int32" ? "new Int32Array(" : "new Float32Array(") + count + ")";
    }
    if (m.type == "Bool") {
        return "false";
    }
    if (m.type == "Int32") {
        return "0";
    }
    if (m.type == "Float32") {
        return "0.0";
    }
    if (m.type == "Vec2") {
        return "new vec2(0.0, 0.0)";
    }
    if (m.type == "Vec3") {
        return "new vec3(0.0, 0.0, 0.0)";
    }
    if (m.type == "Vec4") {
        return "new vec4(0.0, 0.0, 0.0, 0.0)";
    }
    return "new mat4x4()";
}

std::string GenerateJs(const Model& model) {
    std::ostringstream out;
    out << kHeader << "\n";
    for (const auto& pack : model.packs) {
        out << "var " << pack.name << " = {\n";
        for (size_t i = 0; i < pack.members.size(); ++i) {
            out << "    " << pack.members[i].name << ": " << JsInitial(pack.members[i])
                << (i + 1 < pack.members.size() ? ",\n" : "\n");
        }
        out << "};\n\n";
    }
    out << "const ParamInd = {\n";
    for (size_t i = 0; i < model.paramInd.size(); ++i) {
        out << "    " << model.paramInd[i].first << ": " << model.paramInd[i].second
            << (i + 1 < model.paramInd.size() ? ",\n" : "\n");
    }
    out << "};\n";
    for (const auto& e : model.enumerations) {
        out << "\nconst " << e.name << " = {\n";
        for (size_t i = 0; i < e.items.size(); ++i) {
            out << "    " << e.items[i] << ": " << i << (i + 1 < e.items.size() ? ",\n" : "\n");
        }
        out << "};\n";
    }
    return out.str();
}

// --- Embedded texts ---------------------------------------------------------

void AppendBytes(std::ostringstream& out, const std::string& symbol, const std::string& text) {
    out << "extern const char " << symbol << "[];\n";
    out << "const char " << symbol << "[] = {";
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 24 == 0) {
            out << "\n   ";
        }
        out << " " << static_cast<int>(static_cast<signed char>(text[i])) << ",";
    }
    out << "\n    0};\n";
    out << "extern const uint64_t " << symbol << "Length;\n";
    out << "const uint64_t " << symbol << "Length = " << text.size() << ";\n\n";
}

std::string GenerateEmbedded(const std::string& description, const std::string& script) {
    std::ostringstream out;
    out << kHeader << "#include <cstdint>\n\n";
    out << "// Lengths count the text without its terminating zero.\n";
    AppendBytes(out, "kParametersDescriptionText", description);
    AppendBytes(out, "kPackedParametersScriptText", script);
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <Description.json> <Enumerations.json> <output dir>\n";
        return 2;
    }
    try {
        const Model model = Load(argv[1], argv[2]);
        const std::string dir = argv[3];
        const std::string script = GenerateJs(model);
        WriteIfChanged(dir + "/PackedParameters.hlsli", GenerateHlsl(model));
        WriteIfChanged(dir + "/PackedParameters.h", GenerateCpp(model));
        WriteIfChanged(dir + "/PackedParameters.js", script);
        WriteIfChanged(dir + "/ParametersEmbedded.cpp", GenerateEmbedded(ReadText(argv[1]), script));
    } catch (const std::exception& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
