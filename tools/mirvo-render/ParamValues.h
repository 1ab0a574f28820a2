#pragma once

// Parameter values as mirvo-render takes them, turned into the host's
// records: from the effect's values-as-JSON form ({"id", "value"}, ids as
// the effect gave them to the host at parameter setup) and from NAME=VALUE
// text on the command line (names as the host shows them). Every value is
// checked against the parameter's definition - its kind, range and items -
// and refused with an InputError naming the input, the parameter and the
// value.
//
// Values follow the effect's JSON form: sliders as numbers (a percent
// slider as a fraction), angles in radians, checkboxes as booleans, popups
// as 0-based item numbers, colours as [R, G, B] in 0..1, file and layer
// parameters as file paths, custom values as the JSON the effect gives them
// (on the command line: JSON text). Points are taken from the command line
// only, as X,Y or X,Y,Z in the layer's pixels at full resolution - as the
// host shows them; the host scales them for downsampled renders - since the
// effect's saved form of a point depends on flags the host does not see.

#include "RenderOptions.h"

#include <AE_Effect.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nq::tool {

struct HostParameter {
    PF_ParamIndex index = 0;
    PF_ParamDef def{};
};

// The value of one parameter: a record union, for layer parameters the file
// its layer shows, or for custom (arbitrary-data) parameters the JSON text
// that the effect scans into its value.
struct ParamAssignment {
    PF_ParamIndex index = 0;
    std::string name;
    std::string input;  // where the value came from
    std::optional<PF_ParamDefUnion> value;
    std::optional<std::filesystem::path> layerFile;
    std::optional<std::string> customText;
};

// The effect's parameters as the host holds them, found by name, by the
// names of the groups around them, or by id:
// - NAME: the parameter of that name; a group only when no other parameter
//   has the name;
// - GROUP/NAME, OUTER/GROUP/NAME: the parameter NAME inside those groups,
//   the innermost last (any number of them, from the innermost out);
// - id:ID: the parameter of that id (the id of the values file).
// A name more than one parameter carries is refused, naming each by a form
// that picks it alone (PickingName); every parameter has one.
class ParameterTable {
public:
    explicit ParameterTable(std::vector<HostParameter> parameters);

    // InputError naming `input` when no parameter has the name (or id), or
    // several do.
    const HostParameter& ByName(const std::string& name, const std::string& input) const;
    const HostParameter& ById(int64_t id, const std::string& input) const;
    // The one parameter the name picks; nullptr for none or several.
    const HostParameter* FindByName(const std::string& name) const;
    // A button by its name or by the text on its face (a button often has
    // no name of its own and shows its text on the button).
    const HostParameter* FindButton(const std::string& name) const;
    // The shortest name that picks `parameter` alone: its own name, the
    // groups' names before it, else its id ("id:27").
    std::string PickingName(const HostParameter& parameter) const;

    const std::vector<HostParameter>& All() const { return mParameters; }

private:
    std::vector<const HostParameter*> Matches(const std::string& name) const;

    std::vector<HostParameter> mParameters;
    // Per parameter: the names of the groups around it, outermost first,
    // then its own.
    std::vector<std::vector<std::string>> mPaths;
};

// The host's name of a parameter.
std::string ParameterName(const PF_ParamDef& def);
// The text on a button's face ("" for other parameters).
std::string ButtonText(const PF_ParamDef& def);
// The items of a popup, in order.
std::vector<std::string> PopupItems(const PF_ParamDef& def);

// `input` names where the value came from (for the messages).
ParamAssignment ValueFromJson(const HostParameter& parameter, const nlohmann::json& value, const std::string& input);
ParamAssignment ValueFromText(const HostParameter& parameter, const std::string& text, const std::string& input);

// The values of the values file (`options.values`), then those of --set, in
// order, each checked against its parameter.
std::vector<ParamAssignment> ValuesFileAssignments(const ParameterTable& table, const RenderOptions& options);
std::vector<ParamAssignment> SetAssignments(const ParameterTable& table, const RenderOptions& options);

}  // namespace nq::tool
