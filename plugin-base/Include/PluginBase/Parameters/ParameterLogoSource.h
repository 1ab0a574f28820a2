#pragma once

// What reading a VersionInfo entry needs of the provider of the version
// logo: it is told which description shows the logo and reports the logo's
// height, which becomes the height of that parameter's control.

#include <cstdint>
#include <functional>
#include <memory>

namespace nq {

class ParameterLogoSource {
public:
    virtual ~ParameterLogoSource() = default;
    virtual void SetLogoParameterIndex(int32_t index) = 0;
    virtual int32_t GetLogoParameterIndex() const = 0;
    virtual int32_t GetLogoHeight() const = 0;
};

using ParameterLogoSourcePtr = std::unique_ptr<ParameterLogoSource, std::function<void(ParameterLogoSource*)>>;

// What a manager holds when no provider of the embedded pictures is built
// into the program (no custom-UI library): remembers the index and reports
// a height of 0 (no picture to make room for).
class PlaceholderLogoSource : public ParameterLogoSource {
public:
    void SetLogoParameterIndex(int32_t index) override { mIndex = index; }
    int32_t GetLogoParameterIndex() const override { return mIndex; }
    int32_t GetLogoHeight() const override { return 0; }

private:
    int32_t mIndex = -1;
};

}  // namespace nq
