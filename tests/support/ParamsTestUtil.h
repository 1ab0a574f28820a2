/*
 * Builds JSON parameter descriptions for the parameter-manager tests and loads them into a fresh
 * ParametersManagerBase. Entry supplies the keys every description gets here; Slider, Point3,
 * Angle3D and FilePath add control-specific settings on top of it. Point3 and Angle3D nest
 * sub-control entries whose uniqueIDs count up from firstSubID. Load passes the finished array to
 * LoadDescriptions for the chosen host. Message rebuilds the text of a thrown nq exception so a
 * test can compare against it.
 */
#pragma once

#include "ExpectThrow.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nqtest {

using nlohmann::json;

// A complete entry with the required keys; more keys merged from extra.
inline json Entry(const std::string& control, int uniqueID, const std::string& name, const json& extra = json::object()) {
    // The one name fills fullName, hint, scriptName and fullId alike.
    json entry = {{"control", control}, {"uniqueID", uniqueID}, {"fullName", name}, {"hint", name},
                  {"scriptName", name}, {"fullId", name}};
    // Keys in extra overwrite these, so a test can replace a required key, for instance with a
    // value of the wrong type.
    for (const auto& [key, value] : extra.items()) {
        entry[key] = value;
    }
    return entry;
}

inline json Slider(int uniqueID, const std::string& name, const json& extra = json::object()) {
    json settings = {{"displayMin", {{"value", 0}}}, {"displayMax", {{"value", 100}}}};
    // update lets extra replace the display range too: Slider(3, "Size", {{"displayMax",
    // {{"value", 10}}}}) gives a 0..10 slider.
    settings.update(extra);
    return Entry("FloatSlider", uniqueID, name, settings);
}

inline json Point3(int uniqueID, const std::string& name, int firstSubID, const json& extra = json::object()) {
    // Point3 uses four consecutive IDs. Point3(5, "Pos", 10) gives XY 10, X 11, Y 12 and Z 13,
    // each slider flagged with its coordinate.
    json settings = {{"xyControl", Entry("Point2", firstSubID, name + " XY")},
                     {"xControl", Slider(firstSubID + 1, name + " X", {{"flags", {"XCoordinate"}}})},
                     {"yControl", Slider(firstSubID + 2, name + " Y", {{"flags", {"YCoordinate"}}})},
                     {"zControl", Slider(firstSubID + 3, name + " Z", {{"flags", {"ZCoordinate"}}})}};
    settings.update(extra);
    return Entry("Point3", uniqueID, name, settings);
}

inline json Angle3D(int uniqueID, const std::string& name, int firstSubID, const json& extra = json::object()) {
    // Angle3D uses three consecutive IDs, firstSubID through firstSubID + 2.
    json settings = {{"xControl", Entry("Angle", firstSubID, name + " X")},
                     {"yControl", Entry("Angle", firstSubID + 1, name + " Y")},
                     {"zControl", Entry("Angle", firstSubID + 2, name + " Z")}};
    settings.update(extra);
    return Entry("Angle3D", uniqueID, name, settings);
}

inline json FilePath(int uniqueID, const std::string& name, int openIndex, int resetIndex) {
    return Entry("FilePath", uniqueID, name,
                 {{"openButtonIndex", openIndex},
                  {"resetButtonIndex", resetIndex},
                  {"openDialog",
                   {{"caption", "Load " + name},
                    {"filters", {{{"caption", "Obj Model"}, {"extensions", {"obj", "OBJ"}}}}}}}});
}

// The default host is AE. Nothing catches here, so an exception from LoadDescriptions reaches the
// calling test.
inline std::unique_ptr<nq::ParametersManagerBase> Load(const json& parameters, nq::HostEditor host = nq::HostEditor::AE) {
    auto manager = std::make_unique<nq::ParametersManagerBase>();
    manager->LoadDescriptions(host, parameters);
    return manager;
}

// The message of the nq::Exception that f throws, or a failure.
// The one exception-text check, for the tests inside this namespace.
using ::nq::test::TextPart;
using ::nq::test::Throws;

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Message("Load", "bad") gives: Throw in function Load() with message "bad" and code
// PF_Err_INTERNAL_STRUCT_DAMAGED.
inline std::string Message(const std::string& function, const std::string& message, const std::string& code = "PF_Err_INTERNAL_STRUCT_DAMAGED") {
    return "Throw in function " + function + "() with message \"" + message + "\" and code " + code;
}

}  // namespace nqtest
