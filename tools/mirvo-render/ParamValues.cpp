/*
 * Turns parameter values from a values file (JSON entries with an id and a value) or from --set
 * NAME=TEXT into ParamAssignment records, checking each against the parameter's host definition.
 * ParameterTable records, for each parameter, the path of group names around it, and Matches
 * resolves a name in three stages: plain name, then slash-separated tail, then id: prefix. ByName
 * and ById turn no match, or several, into an InputError. ValueFromText parses command-line text
 * by kind and mostly hands the result to FromJson, so type and range checks sit in one place;
 * points are built only from text. Numbers too large for a double arrive as infinities, or as the
 * values file's overflow record, and are refused through the same kind checks where the parameter
 * is known.
 */
#include "ParamValues.h"

#include "TextValues.h"

#include <PluginBase/JsonText.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace nq::tool {

namespace {

// Throws an InputError worded "<input>: parameter "<name>": <value> <why>", for example `--set
// "Size=abc": parameter "Size": "abc" is not a number`. It never returns, so callers rely on
// control not reaching the code after it.
[[noreturn]] void Refuse(const std::string& input, const HostParameter& parameter, const std::string& value,
                         const std::string& why) {
    throw InputError(
        fmt::format("{}: parameter \"{}\": {} {}", input, ParameterName(parameter.def), value, why));
}

// A value of the command line as the messages quote it.
std::string Quoted(const std::string& text) {
    // The text is wrapped in double quotes around what TextExcerpt makes of it.
    return "\"" + TextExcerpt(text) + "\"";
}

// An infinity stands for a number too large for a double (ParseOverflowingNumber,
// a values file's number past the range): every range check refuses it.
double Number(const HostParameter& parameter, const nlohmann::json& value, const std::string& shown,
              const std::string& input) {
    // Strings, booleans and arrays are refused here, before get<double>, which would otherwise
    // throw nlohmann's own type error instead of an InputError.
    if (!value.is_number()) {
        Refuse(input, parameter, shown, "is not a number");
    }
    const double number = value.get<double>();
    // NaN gets this message instead of the whole-number or range message the later checks would
    // give. Infinities pass on to the range checks.
    if (std::isnan(number)) {
        Refuse(input, parameter, shown, "is not a number");
    }
    return number;
}

void RequireRange(const HostParameter& parameter, const std::string& shown, const std::string& input, double host,
                  double min, double max, double shownFactor) {
    // The test is written as the negation of "in range", so NaN and infinities fail it. Bounds are
    // divided by shownFactor, so a percent slider whose host range is 0..100 reports "0 to 1", the
    // fractions the user types.
    if (!(host >= min && host <= max)) {
        Refuse(input, parameter, shown, fmt::format("is out of range: {} to {}", min / shownFactor, max / shownFactor));
    }
}

// Said of a number too large for a double that no parameter's range check
// sees (inside a value, or before the entry's id).
constexpr char kBeyondDouble[] = "is out of range: larger than any double";

// Used where no kind check can see the number, such as a number inside a colour or custom value,
// or one that comes before the entry's id.
[[noreturn]] void RefuseBeyondDouble(const HostParameter& parameter, const std::string& number,
                                     const std::string& input) {
    Refuse(input, parameter, number, kBeyondDouble);
}

// One in 16.16 fixed point: a value times 65536, rounded, gives the PF_Fixed. For example, 90
// degrees becomes 5898240.
constexpr double kFixedOne = 65536.0;

// The prefix of a parameter's id in a name (id:27).
constexpr char kIdPrefix[] = "id:";

// Names a kind in refusal messages; kinds not listed are shown by their numeric host type.
std::string KindName(PF_ParamType type) {
    switch (type) {
    case PF_Param_BUTTON: return "button";
    case PF_Param_GROUP_START: return "group";
    case PF_Param_POINT: return "point";
    case PF_Param_POINT_3D: return "3-D point";
    default: return fmt::format("parameter of host type {}", type);
    }
}

// Case-insensitive through Lower. Returns false for any other word and then leaves `value`
// unchanged.
bool ParseBool(const std::string& text, bool& value) {
    const std::string lower = Lower(text);
    if (lower == "true" || lower == "on" || lower == "yes" || lower == "1") {
        value = true;
        return true;
    }
    if (lower == "false" || lower == "off" || lower == "no" || lower == "0") {
        value = false;
        return true;
    }
    return false;
}

// 16.16 fixed point, as 2-D points are kept.
constexpr double kMaxFixed = 32767.0;
// 3-D points: the range of positions the tool takes elsewhere (camera).
constexpr double kMaxPoint3D = 1e7;

// "X,Y" or "X,Y,Z": `count` finite numbers, in the layer's pixels at full
// resolution (what the host shows; it scales them for downsampled renders).
std::vector<double> ParsePoint(const HostParameter& parameter, const std::string& text, const std::string& input,
                               size_t count) {
    // Each part must be a finite number, and there must be exactly `count` of them. For example,
    // "10,20,30" given for a 2-D point is refused as 3 numbers instead of 2.
    const char* what = count == 2 ? "is not a point X,Y" : "is not a 3-D point X,Y,Z";
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != count) {
        Refuse(input, parameter, Quoted(text),
               fmt::format("{}: {} numbers instead of {} (pixels of the layer at full resolution)", what,
                           parts.size(), count));
    }
    const double limit = count == 2 ? kMaxFixed : kMaxPoint3D;
    std::vector<double> point;
    for (const std::string& part : parts) {
        const auto number = ParseNumber(part);
        // A part that fails ParseNumber but passes ParseOverflowingNumber is a number too large
        // for a double. It is let through here so the next check reports it as out of range rather
        // than as not a number.
        if (!number && !ParseOverflowingNumber(part)) {
            Refuse(input, parameter, Quoted(text), fmt::format("{}: {} is not a finite number", what, Quoted(part)));
        }
        // At this point an empty `number` can only mean an overflow. A 2-D coordinate past ±32767
        // or a 3-D one past ±1e7 is refused as well; for example, "40000,10" fails for a 2-D
        // point.
        if (!number || std::fabs(*number) > limit) {
            Refuse(input, parameter, Quoted(text),
                   fmt::format("is out of range: every coordinate from {} to {}", -limit, limit));
        }
        point.push_back(*number);
    }
    return point;
}

}  // namespace

// A name can fill its fixed array with no terminator, so strnlen stops at the array's end.
std::string ParameterName(const PF_ParamDef& def) {
    return std::string(def.name, strnlen(def.name, sizeof(def.name)));
}

// Returns "" for anything other than a button, or for a button with no names pointer.
std::string ButtonText(const PF_ParamDef& def) {
    if (def.param_type != PF_Param_BUTTON || def.u.button_d.u.namesptr == nullptr) {
        return {};
    }
    return def.u.button_d.u.namesptr;
}

// Splits the names at '|' and keeps at most num_choices items. A negative count gives no items,
// and fewer bars than choices gives a shorter list. For example, "Low|Mid|High" with num_choices 2
// gives {"Low", "Mid"}.
std::vector<std::string> PopupItems(const PF_ParamDef& def) {
    std::vector<std::string> items;
    if (def.param_type != PF_Param_POPUP || def.u.pd.u.namesptr == nullptr) {
        return items;
    }
    const std::string names = def.u.pd.u.namesptr;
    size_t start = 0;
    while (items.size() < size_t(std::max<A_short>(def.u.pd.num_choices, 0))) {
        const size_t bar = names.find('|', start);
        items.push_back(names.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    return items;
}

// Walks the parameters in host order, keeping a stack of open group names; mPaths ends up index
// for index with mParameters. A group end pops its group before its own path is recorded, so it
// sits beside its group. A group start records its path before pushing itself. The empty check
// keeps an unmatched group end from popping an empty stack.
ParameterTable::ParameterTable(std::vector<HostParameter> parameters) : mParameters(std::move(parameters)) {
    std::vector<std::string> groups;
    for (const HostParameter& parameter : mParameters) {
        if (parameter.def.param_type == PF_Param_GROUP_END && !groups.empty()) {
            groups.pop_back();
        }
        std::vector<std::string> path = groups;
        path.push_back(ParameterName(parameter.def));
        mPaths.push_back(std::move(path));
        if (parameter.def.param_type == PF_Param_GROUP_START) {
            groups.push_back(ParameterName(parameter.def));
        }
    }
}

// Each stage runs only if the earlier ones found nothing. Index 0 (the input layer) and group-end
// records never match in any stage.
std::vector<const HostParameter*> ParameterTable::Matches(const std::string& name) const {
    std::vector<const HostParameter*> found;
    const auto collect = [&](const auto& matches) {
        for (size_t i = 0; i < mParameters.size(); ++i) {
            // The input layer is the host's own (--source sets it).
            if (mParameters[i].index > 0 && mParameters[i].def.param_type != PF_Param_GROUP_END && matches(i)) {
                found.push_back(&mParameters[i]);
            }
        }
    };
    collect([&](size_t i) { return mPaths[i].back() == name; });
    // A name containing '/' is first tried whole, so a parameter whose own name contains '/' wins.
    // Otherwise the parts must equal the end of a path; for example, "Glow/Color" matches the path
    // {"Effects", "Glow", "Color"}.
    if (found.empty() && name.find('/') != std::string::npos) {
        const std::vector<std::string> tail = Split(name, '/');
        collect([&](size_t i) {
            const std::vector<std::string>& path = mPaths[i];
            return path.size() >= tail.size() && std::equal(tail.begin(), tail.end(), path.end() - tail.size());
        });
    }
    // Only tried after both name stages fail, so a parameter actually named "id:3" is found by its
    // name first. Text after the prefix that ParseInteger rejects skips this stage.
    if (found.empty() && name.rfind(kIdPrefix, 0) == 0) {
        if (const auto id = ParseInteger(name.substr(std::strlen(kIdPrefix)))) {
            collect([&](size_t i) { return mParameters[i].def.uu.id == *id; });
        }
    }
    // A group holds no value: a name picks it only when nothing else has it.
    const auto isGroup = [](const HostParameter* p) { return p->def.param_type == PF_Param_GROUP_START; };
    // When every match is a group, or there is none, the list is kept as it is; otherwise the
    // groups are dropped, so a group and a parameter of the same name resolve to the parameter.
    if (!std::all_of(found.begin(), found.end(), isGroup)) {
        found.erase(std::remove_if(found.begin(), found.end(), isGroup), found.end());
    }
    return found;
}

const HostParameter* ParameterTable::FindByName(const std::string& name) const {
    const std::vector<const HostParameter*> found = Matches(name);
    // Returns nullptr both for no match and for several, so callers that need the reason use
    // ByName.
    return found.size() == 1 ? found.front() : nullptr;
}

std::string ParameterTable::PickingName(const HostParameter& parameter) const {
    // The pointer difference gives the parameter's index into mPaths, so `parameter` must be an
    // element of mParameters itself and not a copy.
    const std::vector<std::string>& path = mPaths[size_t(&parameter - mParameters.data())];
    std::string name;
    // Builds names from the innermost part outward and returns the first that picks this parameter
    // alone. For the path {"A", "B", "Size"} it tries "Size", then "B/Size", then "A/B/Size".
    for (size_t i = path.size(); i-- > 0;) {
        name = name.empty() ? path[i] : path[i] + "/" + name;
        // --set splits at the first '='.
        if (name.empty() || name.find('=') != std::string::npos) {
            break;
        }
        if (FindByName(name) == &parameter) {
            return name;
        }
    }
    return fmt::format("{}{}", kIdPrefix, parameter.def.uu.id);
}

const HostParameter* ParameterTable::FindButton(const std::string& name) const {
    // Without this check, an empty name would match the first button that has neither a name nor
    // face text.
    if (name.empty()) {
        return nullptr;
    }
    // Returns the first button in host order whose name or face text equals `name`.
    for (const HostParameter& parameter : mParameters) {
        if (parameter.def.param_type == PF_Param_BUTTON &&
            (ParameterName(parameter.def) == name || ButtonText(parameter.def) == name)) {
            return &parameter;
        }
    }
    return nullptr;
}

const HostParameter& ParameterTable::ByName(const std::string& name, const std::string& input) const {
    const std::vector<const HostParameter*> found = Matches(name);
    // With no match, the error lists every named, non-group parameter except the input layer. With
    // several matches, it lists each by its PickingName joined with "or", so the message shows a
    // name that will work.
    if (found.size() == 1) {
        return *found.front();
    }
    std::string list;
    if (found.empty()) {
        for (const HostParameter& parameter : mParameters) {
            if (parameter.index > 0 && !ParameterName(parameter.def).empty() &&
                parameter.def.param_type != PF_Param_GROUP_START && parameter.def.param_type != PF_Param_GROUP_END) {
                list += (list.empty() ? "\"" : ", \"") + PickingName(parameter) + "\"";
            }
        }
        throw InputError(fmt::format("{}: the effect has no parameter \"{}\" (its parameters: {})", input, name,
                                     list.empty() ? "none" : list));
    }
    for (const HostParameter* parameter : found) {
        list += (list.empty() ? "\"" : " or \"") + PickingName(*parameter) + "\"";
    }
    throw InputError(fmt::format("{}: {} parameters are named \"{}\": name one as {}", input, found.size(), name,
                                 list));
}

const HostParameter& ParameterTable::ById(int64_t id, const std::string& input) const {
    for (const HostParameter& parameter : mParameters) {
        // Skips the input layer and group ends, as Matches does, and returns the first parameter
        // in host order with the id.
        if (parameter.index > 0 && parameter.def.param_type != PF_Param_GROUP_END && parameter.def.uu.id == id) {
            return parameter;
        }
    }
    throw InputError(fmt::format("{}: the effect has no parameter with id {}", input, id));
}

namespace {

// A value from JSON, quoted in messages as `shown`.
ParamAssignment FromJson(const HostParameter& parameter, const nlohmann::json& value, const std::string& shown,
                         const std::string& input) {
    // The union starts as the host's current one, so ranges and flags stay as they are and each
    // case writes only the value member.
    ParamAssignment assignment;
    assignment.index = parameter.index;
    assignment.name = ParameterName(parameter.def);
    assignment.input = input;
    PF_ParamDefUnion u = parameter.def.u;
    const PF_ParamDef& def = parameter.def;
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER: {
        // A percent slider takes a fraction: 0.25 becomes 25 in host units, which is then checked
        // against valid_min and valid_max.
        const bool percent = (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
        const double factor = percent ? 100.0 : 1.0;
        const double host = Number(parameter, value, shown, input) * factor;
        RequireRange(parameter, shown, input, host, def.u.fs_d.valid_min, def.u.fs_d.valid_max, factor);
        u.fs_d.value = host;
        break;
    }
    case PF_Param_SLIDER: {
        const double number = Number(parameter, value, shown, input);
        // floor(inf) equals inf, so an infinity passes the whole-number test and is refused by the
        // range check instead.
        if (number != std::floor(number)) {
            Refuse(input, parameter, shown, "is not a whole number");
        }
        RequireRange(parameter, shown, input, number, def.u.sd.valid_min, def.u.sd.valid_max, 1.0);
        u.sd.value = static_cast<PF_ParamValue>(number);
        break;
    }
    case PF_Param_ANGLE: {
        // The value arrives in radians and is converted to degrees. For example, 1.5707963 becomes
        // about 90, and so 5898240 in fixed point.
        const double degrees = Number(parameter, value, shown, input) * 180.0 / 3.14159265358979323846;
        // 16.16 fixed point holds angles up to 32767 degrees.
        if (!(std::fabs(degrees) < 32767.0)) {
            Refuse(input, parameter, shown, "is out of range: more than 32767 degrees");
        }
        u.ad.value = static_cast<PF_Fixed>(std::lround(degrees * kFixedOne));
        break;
    }
    case PF_Param_CHECKBOX:
        if (!value.is_boolean()) {
            Refuse(input, parameter, shown, "is not true or false");
        }
        u.bd.value = value.get<bool>() ? 1 : 0;
        break;
    case PF_Param_POPUP: {
        const double number = Number(parameter, value, shown, input);
        const std::vector<std::string> items = PopupItems(def);
        // Checks the 0-based item number against num_choices. The host keeps popups 1-based, so
        // item 0 is stored as 1.
        if (number != std::floor(number) || !(number >= 0 && number < def.u.pd.num_choices)) {
            std::string list;
            // Items are listed as "0 Low, 1 Mid"; the list can be shorter than num_choices when
            // the names hold fewer items.
            for (size_t i = 0; i < items.size(); ++i) {
                list += fmt::format("{}{} {}", i == 0 ? "" : ", ", i, items[i]);
            }
            Refuse(input, parameter, shown,
                   fmt::format("is not an item: 0 to {} ({})", def.u.pd.num_choices - 1, list));
        }
        u.pd.value = static_cast<A_long>(number) + 1;
        break;
    }
    case PF_Param_COLOR: {
        if (!value.is_array() || value.size() != 3) {
            Refuse(input, parameter, shown, "is not a colour [R, G, B]");
        }
        A_u_char channels[3] = {};
        for (size_t c = 0; c < 3; ++c) {
            // Each channel goes through Number with its own excerpt, so a channel that is not a
            // number is quoted alone.
            const double channel = Number(parameter, value[c], JsonExcerpt(value[c]), input);
            if (!(channel >= 0.0 && channel <= 1.0)) {
                Refuse(input, parameter, shown, "is out of range: every channel from 0 to 1");
            }
            // Scales 0..1 to 0..255 and rounds: 0.5 gives 127.5, which rounds to 128.
            channels[c] = static_cast<A_u_char>(std::lround(channel * 255.0));
        }
        u.cd.value = {255, channels[0], channels[1], channels[2]};
        break;
    }
    case PF_Param_LAYER:
        // A layer takes a non-empty path and returns before `value` is set, so the assignment
        // carries only layerFile.
        if (!value.is_string() || value.get<std::string>().empty()) {
            Refuse(input, parameter, shown, "is not a file path");
        }
        assignment.layerFile = value.get<std::string>();
        return assignment;
    case PF_Param_ARBITRARY_DATA:
        // Any JSON is accepted and kept as compact text; the effect parses it later.
        assignment.customText = value.dump();
        return assignment;
    case PF_Param_POINT:
    // No break is needed: Refuse does not return.
    case PF_Param_POINT_3D:
        // The effect saves points in a form of its own (some as fractions of
        // the composition), which the host's definition does not tell apart.
        Refuse(input, parameter, shown,
               fmt::format("cannot be set from a values file: give the {} with --set \"{}=X,Y{}\"",
                           KindName(def.param_type), ParameterName(def),
                           def.param_type == PF_Param_POINT_3D ? ",Z" : ""));
    default: Refuse(input, parameter, shown, "cannot be set: mirvo-render sets no " + KindName(def.param_type));
    }
    // Only the kinds that break out of the switch reach this point, each with its value member
    // written.
    assignment.value = u;
    return assignment;
}

// A number too large for a double, given as the parameter's whole value: the
// checks of the parameter's kind refuse it as they refuse any value out of
// its range or of another type. A custom value never holds one.
[[noreturn]] void RefuseOverflowingValue(const HostParameter& parameter, double infinity, const std::string& shown,
                                         const std::string& input) {
    // Runs the infinity through the kind's own checks, so the message matches any other
    // out-of-range or wrongly typed value; for example, a slider reports its range and a checkbox
    // "is not true or false". If FromJson accepts the value, as a custom value would, the
    // beyond-double message is used instead.
    if (parameter.def.param_type != PF_Param_ARBITRARY_DATA) {
        FromJson(parameter, infinity, shown, input);
    }
    RefuseBeyondDouble(parameter, shown, input);
}

}  // namespace

ParamAssignment ValueFromJson(const HostParameter& parameter, const nlohmann::json& value, const std::string& input) {
    return FromJson(parameter, value, JsonExcerpt(value), input);
}

ParamAssignment ValueFromText(const HostParameter& parameter, const std::string& text, const std::string& input) {
    const PF_ParamDef& def = parameter.def;
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
    case PF_Param_SLIDER:
    case PF_Param_ANGLE: {
        // Numeric kinds are parsed from text and handed to FromJson as a JSON number, so the text
        // and JSON paths share their range checks.
        const auto number = ParseNumber(text);
        if (!number) {
            if (const auto huge = ParseOverflowingNumber(text)) {
                RefuseOverflowingValue(parameter, *huge, Quoted(text), input);
            }
            Refuse(input, parameter, Quoted(text), "is not a number");
        }
        return ValueFromJson(parameter, *number, input);
    }
    case PF_Param_CHECKBOX: {
        bool on = false;
        if (!ParseBool(text, on)) {
            Refuse(input, parameter, Quoted(text), "is not true or false");
        }
        return ValueFromJson(parameter, on, input);
    }
    case PF_Param_POPUP: {
        const std::vector<std::string> items = PopupItems(def);
        // An exact item name is matched first, case-sensitively, so an item named "2" is picked by
        // its name before the text is read as item number 2.
        const auto item = std::find(items.begin(), items.end(), text);
        if (item != items.end()) {
            return ValueFromJson(parameter, item - items.begin(), input);
        }
        const auto number = ParseNumber(text);
        if (!number) {
            if (const auto huge = ParseOverflowingNumber(text)) {
                RefuseOverflowingValue(parameter, *huge, Quoted(text), input);
            }
            std::string list;
            for (const std::string& name : items) {
                list += (list.empty() ? "\"" : ", \"") + name + "\"";
            }
            Refuse(input, parameter, Quoted(text), fmt::format("is not an item ({})", list));
        }
        return ValueFromJson(parameter, *number, input);
    }
    case PF_Param_COLOR: {
        nlohmann::json channels = nlohmann::json::array();
        // The text is split at commas and the channel count is left to FromJson, which refuses
        // anything but three. An overflowing channel is reported as out of range here because
        // FromJson never sees it.
        for (const std::string& part : Split(text, ',')) {
            const auto channel = ParseNumber(part);
            if (!channel) {
                if (ParseOverflowingNumber(part)) {
                    Refuse(input, parameter, Quoted(text), "is out of range: every channel from 0 to 1");
                }
                Refuse(input, parameter, Quoted(text), "is not a colour R,G,B");
            }
            channels.push_back(*channel);
        }
        return ValueFromJson(parameter, channels, input);
    }
    case PF_Param_POINT: {
        const std::vector<double> point = ParsePoint(parameter, text, input, 2);
        // The host's union is copied so that only the coordinates change. They are stored in 16.16
        // fixed point: "100.5,20" gives 6586368 and 1310720.
        ParamAssignment assignment{parameter.index, ParameterName(def), input, def.u, {}, {}};
        assignment.value->td.x_value = static_cast<PF_Fixed>(std::lround(point[0] * kFixedOne));
        assignment.value->td.y_value = static_cast<PF_Fixed>(std::lround(point[1] * kFixedOne));
        return assignment;
    }
    case PF_Param_POINT_3D: {
        const std::vector<double> point = ParsePoint(parameter, text, input, 3);
        ParamAssignment assignment{parameter.index, ParameterName(def), input, def.u, {}, {}};
        // 3-D points are kept as doubles, so the coordinates are stored without conversion.
        assignment.value->point3d_d.x_value = point[0];
        assignment.value->point3d_d.y_value = point[1];
        assignment.value->point3d_d.z_value = point[2];
        return assignment;
    }
    case PF_Param_ARBITRARY_DATA: {
        nlohmann::json value;
        JsonReadFailure failure;
        try {
            // The text must hold exactly one JSON value, with trailing text refused. Depth, syntax
            // and overflowing-number failures each get their own message.
            value = ParseJson(text, JsonTrailingText::Refused, &failure);
        } catch (const JsonDepthError& e) {
            Refuse(input, parameter, Quoted(text), fmt::format("cannot be read: {}", e.what()));
        } catch (const nlohmann::json::parse_error&) {
            Refuse(input, parameter, Quoted(text), "is not JSON");
        } catch (const nlohmann::json::out_of_range& e) {
            if (e.id == kJsonNumberOverflow) {
                // The failure record's token is the number as written, so the message quotes only
                // that number rather than the whole text.
                RefuseBeyondDouble(parameter, failure.token, input);
            }
            Refuse(input, parameter, Quoted(text), fmt::format("holds a value that cannot be used: {}", e.what()));
        }
        return ValueFromJson(parameter, value, input);
    }
    // Other kinds get the text as a JSON string: a layer takes it as its file path, and FromJson
    // refuses every remaining kind.
    default: return ValueFromJson(parameter, text, input);
    }
}

std::vector<ParamAssignment> ValuesFileAssignments(const ParameterTable& table, const RenderOptions& options) {
    std::vector<ParamAssignment> assignments;
    const std::string file = options.valuesFile ? "--values \"" + options.valuesFile->string() + "\"" : "";
    const auto noParameter = [](const std::string& input, const std::string& id) {
        return InputError(fmt::format("{}: the effect has no parameter with id {}", input, id));
    };
    for (size_t i = 0; i < options.values.size(); ++i) {
        const nlohmann::json& entry = options.values[i];
        const std::string input = fmt::format("{} entry {}", file, i);
        const nlohmann::json& id = entry.at("id");
        // The id must be an integer that fits int64_t; an unsigned id above INT64_MAX is reported
        // as naming no parameter.
        if (!id.is_number_integer() || (id.is_number_unsigned() && id.get<uint64_t>() > uint64_t(INT64_MAX))) {
            throw noParameter(input, JsonExcerpt(id));
        }
        assignments.push_back(ValueFromJson(table.ById(id.get<int64_t>(), input), entry.at("value"), input));
    }
    // The overflow record is handled after every ordinary entry, so an error in an earlier entry
    // is reported first.
    if (const auto& overflow = options.valuesOverflow) {
        const std::string input = fmt::format("{} entry {}", file, overflow->entry);
        if (overflow->member == "id") {
            throw noParameter(input, overflow->number);
        }
        // When the overflowing number came before the entry's id, no parameter can be named in the
        // message.
        if (!overflow->id) {
            // The entry's id comes after the number: its parameter is not known.
            throw InputError(fmt::format("{}: {} {}", input, overflow->number, kBeyondDouble));
        }
        const HostParameter& parameter = table.ById(*overflow->id, input);
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        // Only a number that is the entry's whole value goes through the kind's checks, as an
        // infinity signed by its leading '-'. A number elsewhere in the entry gets the
        // beyond-double message.
        if (overflow->member == "value" && overflow->whole) {
            RefuseOverflowingValue(parameter,
                                   overflow->number.starts_with('-') ? -kInfinity : kInfinity, overflow->number, input);
        }
        RefuseBeyondDouble(parameter, overflow->number, input);
    }
    return assignments;
}

std::vector<ParamAssignment> SetAssignments(const ParameterTable& table, const RenderOptions& options) {
    std::vector<ParamAssignment> assignments;
    for (const auto& [name, text] : options.sets) {
        // Assignments follow the order of options.sets, and each message quotes the whole
        // NAME=TEXT.
        const std::string input = fmt::format("--set \"{}\"", TextExcerpt(name + "=" + text));
        assignments.push_back(ValueFromText(table.ByName(name, input), text, input));
    }
    return assignments;
}

}  // namespace nq::tool
