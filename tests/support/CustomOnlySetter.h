/*
 * Turns every non-custom write that reaches this ParameterValueSetter into a std::logic_error
 * naming the parameter's index and the kind of value, and hands each custom write to WriteCustom,
 * which a derived setter must supply. The constructors are inherited unchanged from the base, so a
 * derived setter is built the same way as any other setter.
 */
#pragma once

// A parameter setter for code that writes only custom values (the editors,
// the interacts): any other kind of write fails the test, naming the kind;
// a derived setter decides what a custom write does.

#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <stdexcept>
#include <string>

namespace nq::test {

class CustomOnlySetter : public nq::ParameterValueSetter {
public:
    using nq::ParameterValueSetter::ParameterValueSetter;

protected:
    // Receives the description, type name and text exactly as DoSetCustom was given them; this is
    // the only write a derived setter has to handle.
    virtual void WriteCustom(const nq::ParameterDescription& description, const std::string& typeName,
                             const std::string& text) = 0;

    void DoSetInt(const nq::ParameterDescription& d, int) override { Refuse(d, "an integer"); }
    void DoSetDouble(const nq::ParameterDescription& d, double) override { Refuse(d, "a number"); }
    void DoSetVec2(const nq::ParameterDescription& d, const glm::vec2&) override { Refuse(d, "a 2-D vector"); }
    void DoSetVec3(const nq::ParameterDescription& d, const glm::vec3&) override { Refuse(d, "a 3-D vector"); }
    void DoSetBool(const nq::ParameterDescription& d, bool) override { Refuse(d, "a boolean"); }
    void DoSetFilePath(const nq::ParameterDescription& d, const std::u16string&) override { Refuse(d, "a file path"); }
    void DoSetClipPath(const nq::ParameterDescription& d, const std::u16string&) override { Refuse(d, "a clip path"); }
    void DoResetFilePath(const nq::ParameterDescription& d) override { Refuse(d, "a file path reset"); }
    void DoSetPopup(const nq::ParameterDescription& d, int) override { Refuse(d, "a popup choice"); }
    // Marked final so that a derived setter cannot override the custom path directly and bypass
    // WriteCustom.
    void DoSetCustom(const nq::ParameterDescription& description, const std::string& typeName,
                     const std::string& text) final {
        WriteCustom(description, typeName, text);
    }

private:
    // For a parameter with mIndex 3 written as an integer, the message reads "parameter 3 was
    // written an integer; only custom values are expected here". Being [[noreturn]] lets each
    // refusing override end with this call alone, resetting a file path included.
    [[noreturn]] static void Refuse(const nq::ParameterDescription& description, const char* what) {
        throw std::logic_error("parameter " + std::to_string(description.mIndex) + " was written " + what +
                               "; only custom values are expected here");
    }
};

}  // namespace nq::test
