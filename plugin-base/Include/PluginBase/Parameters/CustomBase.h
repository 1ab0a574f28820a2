#pragma once

// The value of a Custom parameter: a ramp, a gradient, a gradient with colour
// space or a vector path. The host keeps each value in an arbitrary-data
// handle; the framework reads and writes it as JSON text.
//
// Interpolate and Equals take a value of the same concrete type; any other
// type raises std::bad_cast.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace nq {

class CustomBase {
public:
    using Deleter = std::function<void(CustomBase*)>;
    using Ptr = std::unique_ptr<CustomBase, Deleter>;

    virtual ~CustomBase() = default;

    // Registered name of the value type ("Ramp", "Gradient", ...).
    virtual std::string TypeName() const = 0;
    virtual Ptr Clone() const = 0;
    // A new value between this one (t = 0) and other (t = 1).
    virtual Ptr Interpolate(const CustomBase& other, double t) const = 0;
    virtual bool Equals(const CustomBase& other) const = 0;
    // Compact JSON text, object members in name order.
    virtual std::string ToJSON() const = 0;
    // Replaces the value from JSON text; throws the JSON library's errors on
    // malformed text.
    virtual void FromJSON(std::string_view text) = 0;

    // Length of the ToJSON text; writes the text (no terminator) when dst is
    // not null. The caller provides at least that many bytes.
    size_t ToJSONText(char* dst) const;
    // FromJSON of length bytes at text.
    void FromJSONText(size_t length, const char* text);

protected:
    CustomBase() = default;
    CustomBase(const CustomBase&) = default;
    CustomBase& operator=(const CustomBase&) = default;

    // Wraps a new value of a concrete type as a Ptr.
    template <typename T, typename... Args>
    static Ptr MakePtr(Args&&... args) {
        return Ptr(new T(std::forward<Args>(args)...), [](CustomBase* value) { delete value; });
    }
};

}  // namespace nq
