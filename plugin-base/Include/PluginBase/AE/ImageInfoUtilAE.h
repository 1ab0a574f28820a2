#pragma once

// Image descriptions of the host's worlds: the output of a smart render and
// the layer of a layer parameter checked out at a given time. Everything
// here runs inside a host call and uses that call's records and suites.

#include <AE_Effect.h>

#include <PluginBase/ImageInfo.h>
#include <PluginBase/Parameters/ParameterTime.h>

namespace nq {

// The world's origin, size, row bytes and pixels; colour space RGB, every
// host world un-premultiplied; channels and format from the world's pixel
// format (8, 16 or 32 bits ARGB). Other formats fail.
ImageInfo GetImageInfoByEffectWorldAE(const PF_EffectWorld* world);

// The output world of one smart render, checked out through the call's
// smart-render callbacks. Not owned: the host checks it back in after the
// command.
class OutputDataAE {
public:
    void Init();
    ImageInfo GetImageInfo() const;

private:
    PF_EffectWorld* mWorld = nullptr;
};

// One layer parameter checked out at a time: Init checks it out, Cleanup
// checks it back in; the layer's world is the record's layer member.
class ClipDataAE {
public:
    // Clears the record and checks the parameter at the host index out.
    void Init(int index, Time time);
    void Cleanup();
    ImageInfo GetImageInfo() const;
    // A layer parameter set to no layer checks out without pixels.
    bool HasData() const;

private:
    PF_ParamDef mParamDef{};
};

}  // namespace nq
