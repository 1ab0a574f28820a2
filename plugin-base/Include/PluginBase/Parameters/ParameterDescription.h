#pragma once

// One record per entry of the parameter description: what the host parameter
// (if any) looks like, how it is addressed and which editor draws it.
// Records are addressed by their position in the description list (index);
// hostIndex is the host parameter behind them, -1 when there is none.

#include <PluginBase/Parameters/ParameterTypes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nq {

class InteractBase;
class ParameterSettings;

using InteractPtr = std::unique_ptr<InteractBase, std::function<void(InteractBase*)>>;

// The custom editor of a parameter: a factory taking the description index,
// and the room the host reserves for the control.
struct ParameterInteractInfo {
    std::function<InteractPtr(int32_t index)> mFactory;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mOverlay = false;  // also shown in composition and layer windows
};

using ParameterSettingsPtr = std::unique_ptr<ParameterSettings, std::function<void(ParameterSettings*)>>;

class ParameterDescription {
public:
    ParameterDescription() = default;
    ParameterDescription(ParameterDescription&&) noexcept = default;
    ParameterDescription& operator=(ParameterDescription&&) noexcept = default;
    ParameterDescription(const ParameterDescription&) = delete;
    ParameterDescription& operator=(const ParameterDescription&) = delete;
    ~ParameterDescription();

    bool HasFlag(ParameterFlag flag) const;
    // Appends the flag unless the record holds it already.
    void AddFlag(ParameterFlag flag);
    bool IsSkipped() const { return HasFlag(ParameterFlag::Skip); }

    // Sets hostIndex to next and returns the next free host index: Angle3D
    // takes three, Point3 and FilePath take one or two by config.
    int32_t AssignParameterIndex(int32_t next);

    // The settings record as the given kind; throws when the record is
    // missing or of another kind (a typed accessor used on the wrong control).
    template <typename T>
    T& GetSettings() const {
        auto* settings = dynamic_cast<T*>(mSettings.get());
        if (!settings) {
            ThrowMissingSettings();
        }
        return *settings;
    }

    int32_t mIndex = -1;
    ParameterControlType mControl = ParameterControlType::SourceClip;
    ParameterValueType mValueType = ParameterValueType::None;
    int32_t mHostIndex = -1;
    int32_t mUniqueID = 0;
    std::string mId;
    std::vector<ParameterFlag> mFlags;
    std::string mExtra;
    std::string mFullName;
    std::string mHint;
    std::string mScriptName;
    std::optional<ParameterInteractInfo> mInteractInfo;
    ParameterSettingsPtr mSettings;

private:
    [[noreturn]] void ThrowMissingSettings() const;
};

class ParameterSettings {
public:
    virtual ~ParameterSettings() = default;
};

template <typename T, typename... Args>
ParameterSettingsPtr MakeParameterSettings(Args&&... args) {
    return ParameterSettingsPtr(new T{std::forward<Args>(args)...},
                                [](ParameterSettings* settings) { delete settings; });
}

class ParameterButtonCheckboxSettings : public ParameterSettings {
public:
    std::string mLabel;
};

class ParameterIntSliderSettings : public ParameterSettings {
public:
    int32_t mValidMin = INT32_MIN;
    int32_t mValidMax = INT32_MAX;
    int32_t mDisplayMin = 0;
    int32_t mDisplayMax = 0;
};

class ParameterFloatSliderSettings : public ParameterSettings {
public:
    double mValidMin = 0.0;
    double mValidMax = 0.0;
    double mDisplayMin = 0.0;
    double mDisplayMax = 0.0;
    int32_t mPrecision = 1;
};

class ParameterAngleSettings : public ParameterSettings {
public:
    double mValidMin = 0.0;
    double mValidMax = 0.0;
};

// Config 0: one host parameter with three angles; 1: three Angle parameters.
class ParameterAngle3DSettings : public ParameterSettings {
public:
    int32_t mConfig = 1;
    ParameterDescription mX;
    ParameterDescription mY;
    ParameterDescription mZ;
};

// Config 0: one 3-D point; 1: a 2-D point (xy) and a slider (z); 2: three
// sliders x, y, z.
class ParameterPoint3Settings : public ParameterSettings {
public:
    int32_t mConfig = 0;
    ParameterDescription mXY;
    ParameterDescription mX;
    ParameterDescription mY;
    ParameterDescription mZ;
};

struct FileDialogFilter {
    std::string mCaption;
    std::vector<std::string> mExtensions;
};

// Config 0: the path parameter alone (its buttons are skipped); 1: with its
// own open and reset buttons.
class ParameterFilePathSettings : public ParameterSettings {
public:
    int32_t mConfig = 0;
    int32_t mOpenButtonIndex = -1;
    int32_t mResetButtonIndex = -1;
    std::string mCaption;
    std::vector<FileDialogFilter> mFilters;
};

class ParameterPopupSettings : public ParameterSettings {
public:
    std::vector<std::string> mChoices;
};

class ParameterImagePreviewSettings : public ParameterSettings {
public:
    std::vector<int32_t> mMasterControlIndexes;
};

}  // namespace nq
