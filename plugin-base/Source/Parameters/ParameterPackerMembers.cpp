// Filling a pack's script object from the parameter values, and copying
// the object's members into the pack's bytes. Duktape is entered only
// through JSContext::Protected; the values themselves are read and sampled
// outside it, so getter failures propagate as ordinary exceptions.

#include <PluginBase/Parameters/ParameterPacker.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/GradientColorSpaceSettings.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Ramp.h>

#include <cstring>

namespace nq {

namespace {

using MemberType = ParameterPacker::MemberType;

// Function names handed to Protected, naming the filling and the packing step in the errors raised
// through it.
constexpr const char* kSetFunction = "nq::ParameterPacker::SetJSStructValuesFromGetter";
constexpr const char* kPackFunction = "nq::ParameterPacker::PackStructFromJSValues";

// What an array property holds; data points into the script heap and stays
// valid while the property is on the stack.
struct ArrayProperty {
    // True only for buffer-backed values such as typed arrays; the other fields stay zero
    // otherwise.
    bool mIsBuffer = false;
    // Element count from duk_get_length, e.g. 8 for a Float32Array of 8, whose byte length is 32.
    duk_size_t mLength = 0;
    void* mData = nullptr;
    duk_size_t mByteLength = 0;
};

// Pushes the object's property of that name and describes it.
ArrayProperty PushArrayProperty(JSContext& context, duk_idx_t objectIndex, const std::string& name,
                                const char* function) {
    ArrayProperty property;
    const char* key = name.c_str();
    // Returning 1 leaves the property on the stack, which keeps mData alive; every caller pops it
    // on both the normal and the exception path.
    context.Protected(function, "Failed to read a struct member", 0, 1,
                      [objectIndex, key, &property](duk_context* c) -> duk_ret_t {
                          duk_get_prop_string(c, objectIndex, key);
                          property.mIsBuffer = duk_is_buffer_data(c, -1) != 0;
                          if (property.mIsBuffer) {
                              property.mLength = duk_get_length(c, -1);
                              property.mData = duk_get_buffer_data(c, -1, &property.mByteLength);
                          }
                          return 1;
                      });
    return property;
}

void PushProperty(JSContext& context, duk_idx_t objectIndex, const std::string& name, const char* function) {
    const char* key = name.c_str();
    // Leaves the property pushed; the caller pops it.
    context.Protected(function, "Failed to read a struct member", 0, 1, [objectIndex, key](duk_context* c) -> duk_ret_t {
        duk_get_prop_string(c, objectIndex, key);
        return 1;
    });
}

// Replaces the object's property of that name with a number or boolean.
void SetProperty(JSContext& context, duk_idx_t objectIndex, const std::string& name, double number, bool isBoolean) {
    const char* key = name.c_str();
    // duk_put_prop_string consumes the pushed value, so the stack ends at its starting height; a
    // boolean is true for any nonzero number.
    context.Protected(kSetFunction, "Failed to set a struct member", 0, 0,
                      [objectIndex, key, number, isBoolean](duk_context* c) -> duk_ret_t {
                          if (isBoolean) {
                              duk_push_boolean(c, number != 0.0);
                          } else {
                              duk_push_number(c, number);
                          }
                          duk_put_prop_string(c, objectIndex, key);
                          return 0;
                      });
}

// Writes the floats into the vector or matrix object held by the property.
void WriteObject(JSContext& context, duk_idx_t objectIndex, const std::string& name, const float* values, int count) {
    PushProperty(context, objectIndex, name, kSetFunction);
    try {
        // The property must already hold a value the Write* helpers accept; nothing is stored back
        // with a put, so they write into that value.
        switch (count) {
        case 2: context.WriteVec2(-1, {values[0], values[1]}); break;
        case 3: context.WriteVec3(-1, {values[0], values[1], values[2]}); break;
        case 4: context.WriteVec4(-1, {values[0], values[1], values[2], values[3]}); break;
        // Only a count of 16 reaches here from the callers; the 64 bytes are copied as
        // column-major glm storage.
        default: {
            glm::mat4 matrix;
            std::memcpy(&matrix[0][0], values, sizeof(matrix));
            context.WriteMat4x4(-1, matrix);
        }
        }
    } catch (...) {
        duk_pop(context);
        throw;
    }
    duk_pop(context);
}

// The element size of an array property: byte length / length, 0 for an
// empty array.
duk_size_t ElementSize(const ArrayProperty& property) {
    // Example: byte length 32 over length 8 gives 4; a Float64Array gives 8 and is rejected by the
    // callers.
    return property.mLength == 0 ? 0 : property.mByteLength / property.mLength;
}

// Sampling position i / (n - 1) in float; a single sample sits at 0.
float SamplePosition(size_t i, size_t n) {
    // With n = 5 the samples sit at 0, 0.25, 0.5, 0.75 and 1, so both ends of the ramp or gradient
    // are hit.
    return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
}

void StoreFloat(void* data, size_t index, float value) {
    // memcpy writes at index * 4 bytes into the script's buffer without assuming it is aligned for
    // float access.
    std::memcpy(static_cast<std::byte*>(data) + index * sizeof(float), &value, sizeof(float));
}

}  // namespace

bool ParameterPacker::HasSource(const Member& member) const {
    // A member counts as sourced only when it names a parameter and that parameter's host index is
    // not -1; otherwise it is filled with zeros.
    return member.mSourceParameter != -1 && GetDescription(member.mSourceParameter).mHostIndex != -1;
}

// Writes a value for every member into the pack's script object before the script function runs.
// Scalars and vectors are set from their source parameter or to zero. Arrays are filled in place
// inside the typed arrays the scripts created.
void ParameterPacker::SetJSStructValuesFromGetter(duk_idx_t objectIndex, const std::string& packName,
                                                  const Pack& pack, ParameterCurrentValueGetter& getter,
                                                  JSContext& context) {
    for (const Member& member : pack.mMembers) {
        const bool hasSource = HasSource(member);
        const int32_t source = member.mSourceParameter;
        // Called for member kinds that cannot take a parameter: with a source it throws, without
        // one it does nothing.
        auto refuseSource = [&] {
            if (hasSource) {
                NQ_THROW_IN("nq::ParameterPacker::SetJSStructValuesFromGetter::<lambda>", kErrInternalStructDamaged,
                            "Member {} of struct {} can't be loaded from a source parameter.", member.mName, packName);
            }
        };
        if (member.mArraySize <= 0) {
            switch (member.mType) {
            case MemberType::Bool:
                // Without a source a bool member is false; with one it is the getter's bool.
                SetProperty(context, objectIndex, member.mName, hasSource && getter.GetBool(source) ? 1.0 : 0.0, true);
                break;
            case MemberType::Int32: {
                int value = 0;
                if (hasSource) {
                    // Only Int and Popup parameters feed an Int32 member; any other value type
                    // throws.
                    const ParameterValueType type = GetDescription(source).mValueType;
                    if (type == ParameterValueType::Int) {
                        value = getter.GetInt(source);
                    } else if (type == ParameterValueType::Popup) {
                        value = getter.GetPopup(source);
                    } else {
                        NQ_THROW("Source parameter {} for member {} of struct {} must be of type int.", source,
                                 member.mName, packName);
                    }
                }
                // The int is passed as a double and set as a script number.
                SetProperty(context, objectIndex, member.mName, value, false);
                break;
            }
            case MemberType::Float32:
                SetProperty(context, objectIndex, member.mName, hasSource ? getter.GetDouble(source) : 0.0, false);
                break;
            case MemberType::Vec2: {
                const glm::vec2 value = hasSource ? getter.GetVec2(source) : glm::vec2(0.0f);
                WriteObject(context, objectIndex, member.mName, &value.x, 2);
                break;
            }
            case MemberType::Vec3: {
                const glm::vec3 value = hasSource ? getter.GetVec3(source) : glm::vec3(0.0f);
                WriteObject(context, objectIndex, member.mName, &value.x, 3);
                break;
            }
            case MemberType::Vec4: {
                // Vec4 and Mat4x4 scalars have no parameter source and are always written as
                // zeros.
                refuseSource();
                const glm::vec4 value(0.0f);
                WriteObject(context, objectIndex, member.mName, &value.x, 4);
                break;
            }
            case MemberType::Mat4x4: {
                refuseSource();
                const glm::mat4 value(0.0f);
                WriteObject(context, objectIndex, member.mName, &value[0][0], 16);
                break;
            }
            }
            continue;
        }

        // Of the array kinds only Float32 and Vec4 may take a source; Bool and Mat4x4 arrays are
        // refused outright, and Int32, Vec2 and Vec3 arrays only when sourced.
        if (member.mType == MemberType::Bool) {
            NQ_THROW("Array of bools is not supported. Member {} of struct {}.", member.mName, packName);
        }
        if (member.mType == MemberType::Mat4x4) {
            NQ_THROW("Array of mat4x4 is not supported. Member {} of struct {}.", member.mName, packName);
        }
        if (member.mType == MemberType::Int32 || member.mType == MemberType::Vec2 || member.mType == MemberType::Vec3) {
            refuseSource();
        }
        // The script object must already hold the typed array; its length, not mArraySize, decides
        // how many values are filled here.
        const ArrayProperty property = PushArrayProperty(context, objectIndex, member.mName, kSetFunction);
        try {
            if (!property.mIsBuffer) {
                NQ_THROW_IN("nq::ParameterPacker::SetJSStructValuesFromGetter::<lambda>", kErrInternalStructDamaged,
                            "Member {} of struct {} must be of type {}.", member.mName, packName,
                            member.mType == MemberType::Int32 ? "Int32Array" : "Float32Array");
            }
            // An empty array has nothing to fill; packing reports its length.
            if (property.mLength != 0 && ElementSize(property) != 4) {
                NQ_THROW_IN("nq::ParameterPacker::SetJSStructValuesFromGetter::<lambda>", kErrInternalStructDamaged,
                            "Member {} of struct {} must be of type Int32Array or Float32Array (current element size "
                            "of {}).",
                            member.mName, packName, ElementSize(property));
            }
            const size_t n = property.mLength;
            if (!hasSource || n == 0) {
                if (n != 0) {
                    // Unsourced arrays are zeroed across their n * 4 bytes; this matches the byte
                    // length because the element size was checked to be 4.
                    std::memset(property.mData, 0, n * sizeof(float));
                }
            } else if (member.mType == MemberType::Float32) {
                // The ramp read from the parameter's custom value is sampled once per element from
                // 0 to 1.
                Ramp ramp(0, 1.0f, 1.0f);
                ramp.FromJSON(getter.GetCustom(source));
                for (size_t i = 0; i < n; ++i) {
                    StoreFloat(property.mData, i, ramp.GetValue(SamplePosition(i, n)));
                }
            } else {
                // A Vec4 array holds four floats per colour: a length of 12 gives m = 3 colours
                // sampled at 0, 0.5 and 1, each with alpha 1.
                const size_t m = n / 4;
                // dynamic_cast yields null when the parameter has no custom settings, which falls
                // through to the plain Gradient.
                const auto* settings = dynamic_cast<const ParameterCustomSettings*>(GetDescription(source).mSettings.get());
                const auto* colorSpace = dynamic_cast<const GradientColorSpaceSettings*>(settings);
                // Both the type name and the dynamic type must match for the colour-space
                // gradient, whose space and hue interpolation come from the popups the settings
                // name; anything else is read as a plain Gradient.
                if (settings != nullptr && settings->mTypeName == "GradientColorSpace" && colorSpace != nullptr) {
                    GradientColorSpace gradient(0, glm::vec3(1.0f), glm::vec3(1.0f));
                    gradient.FromJSON(getter.GetCustom(source));
                    const int space = getter.GetPopup(colorSpace->mColorSpaceIndex);
                    const int hue = getter.GetPopup(colorSpace->mHueInterpolationIndex);
                    for (size_t k = 0; k < m; ++k) {
                        const glm::vec3 color = gradient.GetColor(SamplePosition(k, m), space, hue, nullptr);
                        const float rgba[4] = {color.r, color.g, color.b, 1.0f};
                        for (int c = 0; c < 4; ++c) {
                            StoreFloat(property.mData, k * 4 + c, rgba[c]);
                        }
                    }
                } else {
                    Gradient gradient(3, glm::vec3(1.0f), glm::vec3(1.0f));
                    gradient.FromJSON(getter.GetCustom(source));
                    for (size_t k = 0; k < m; ++k) {
                        const glm::vec3 color = gradient.GetColor(SamplePosition(k, m), nullptr);
                        const float rgba[4] = {color.r, color.g, color.b, 1.0f};
                        for (int c = 0; c < 4; ++c) {
                            StoreFloat(property.mData, k * 4 + c, rgba[c]);
                        }
                    }
                }
            }
        } catch (...) {
            // The array property pushed above is popped on every exit, keeping the stack at its
            // starting height.
            duk_pop(context);
            throw;
        }
        duk_pop(context);
    }
}

// Reads every member back from the script object and writes it at its offset in a newly grown
// block of the pack's size; bytes no member covers keep whatever Grow left there.
void ParameterPacker::PackStructFromJSValues(duk_idx_t objectIndex, const std::string& packName, const Pack& pack,
                                             PluginState& state, JSContext& context) {
    // Grow adds the pack's bytes at the end of the state, right after whatever was appended
    // before, which is where the directory's data offsets expect them.
    std::byte* base = state.Grow(static_cast<uint64_t>(pack.mSizeInBytes));
    // Grow may move the blob: keep an offset, not the pointer, across members.
    const uint64_t baseOffset = static_cast<uint64_t>(base - state.GetData());
    auto destination = [&](const Member& member) {
        return const_cast<std::byte*>(state.GetData()) + baseOffset + member.mOffset;
    };
    for (const Member& member : pack.mMembers) {
        if (member.mArraySize <= 0) {
            switch (member.mType) {
            case MemberType::Bool:
            case MemberType::Int32:
            case MemberType::Float32: {
                const char* key = member.mName.c_str();
                const MemberType type = member.mType;
                uint32_t bits = 0;
                // The value is read and popped inside the protected call and handed out as four
                // raw bytes, so only a plain copy happens afterwards.
                context.Protected(kPackFunction, "Failed to read a struct member", 0, 0,
                                  [objectIndex, key, type, &bits](duk_context* c) -> duk_ret_t {
                                      duk_get_prop_string(c, objectIndex, key);
                                      if (type == MemberType::Bool) {
                                          // Only a true boolean writes 1; any other value,
                                          // including the number 1, writes 0.
                                          const int32_t value = duk_is_boolean(c, -1) && duk_get_boolean(c, -1) ? 1 : 0;
                                          std::memcpy(&bits, &value, 4);
                                      } else if (type == MemberType::Int32) {
                                          const int32_t value = static_cast<int32_t>(duk_get_int(c, -1));
                                          std::memcpy(&bits, &value, 4);
                                      } else {
                                          const float value = static_cast<float>(duk_get_number(c, -1));
                                          std::memcpy(&bits, &value, 4);
                                      }
                                      duk_pop(c);
                                      return 0;
                                  });
                std::memcpy(destination(member), &bits, 4);
                break;
            }
            case MemberType::Vec2:
            case MemberType::Vec3:
            case MemberType::Vec4:
            case MemberType::Mat4x4: {
                PushProperty(context, objectIndex, member.mName, kPackFunction);
                // Zero-filled so a Vec3, read as 12 bytes but 16 bytes wide, gets 0 in its fourth
                // float.
                float values[16] = {};
                try {
                    if (member.mType == MemberType::Vec2) {
                        const glm::vec2 v = context.ReadVec2(-1);
                        std::memcpy(values, &v.x, 8);
                    } else if (member.mType == MemberType::Vec3) {
                        const glm::vec3 v = context.ReadVec3(-1);
                        std::memcpy(values, &v.x, 12);
                    } else if (member.mType == MemberType::Vec4) {
                        const glm::vec4 v = context.ReadVec4(-1);
                        std::memcpy(values, &v.x, 16);
                    } else {
                        const glm::mat4 m = context.ReadMat4x4(-1);
                        std::memcpy(values, &m[0][0], 64);
                    }
                } catch (...) {
                    duk_pop(context);
                    throw;
                }
                duk_pop(context);
                // Copies GetByteSize bytes: 8 for Vec2, 16 for Vec3 and Vec4, 64 for Mat4x4.
                std::memcpy(destination(member), values, static_cast<size_t>(member.GetByteSize()));
                break;
            }
            }
            continue;
        }

        const ArrayProperty property = PushArrayProperty(context, objectIndex, member.mName, kPackFunction);
        try {
            if (!property.mIsBuffer) {
                // A plain array or a missing property is refused here; only buffer-backed arrays
                // can be copied.
                NQ_THROW("Member {} of struct {} must be an array.", member.mName, packName);
            }
            // Example: a Vec4 member with arraySize 3 needs a script array of exactly 12 elements;
            // a Vec3 array of 2 needs 8.
            const duk_size_t expected =
                static_cast<duk_size_t>(member.GetArrayElementValuesCount()) * static_cast<duk_size_t>(member.mArraySize);
            if (property.mLength != expected) {
                NQ_THROW("Member {} of struct {} expected to be of length {} but has {}.", member.mName, packName,
                         expected, property.mLength);
            }
            if (ElementSize(property) != 4) {
                NQ_THROW("Member {} of struct {} must be of type Int32Array or Float32Array (current element size of "
                         "{}).",
                         member.mName, packName, ElementSize(property));
            }
            // After the checks above, length * 4 equals the member's GetByteSize, which LoadPack
            // already fit inside the struct.
            std::memcpy(destination(member), property.mData, property.mLength * 4);
        } catch (...) {
            duk_pop(context);
            throw;
        }
        // Popping here releases the array whose data was just copied.
        duk_pop(context);
    }
}

}  // namespace nq
