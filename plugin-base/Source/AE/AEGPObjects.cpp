/*
 * Wraps the AEGP suites the plugin uses in small objects. Suites captures the effect ref, the
 * basic suite and the plugin ID once. Effect, Layer, CameraLayer, Comp, Item, Project, Footage,
 * Stream, PathQuery and MemHandle each pair a pointer back to a Suites with one host handle. Most
 * methods make one host call, checked by NQ_AEGP_CHECK so that a failure throws with the host's
 * error code and the call's text, and then wrap any returned handle. New effects, streams,
 * footage, path queries and script results are built with 1 in the slot Effect stores as mOwned.
 * Projects, layers, cameras, comps and items are built with 0.
 */
#include <PluginBase/AE/AEGPObjects.h>

#include "AEGPCall.h"

#include <PluginBase/AE/AEGPMaskPaths.h>
#include <PluginBase/AE/AEGPStreams.h>
#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/RunningPluginAE.h>
#include <PluginBase/AE/ThreadContextAE.h>

#include <cstring>
#include <utility>

namespace nq::AEGP {

namespace detail {

// size counts bytes, and only whole UTF-16 units are read: a size of 7 gives 3 units and the odd
// byte is dropped. The bytes are copied rather than read in place, so data need not be aligned for
// char16_t. A size of 0 gives an empty text without touching data.
std::u16string ReadUtf16(const void* data, std::size_t size) {
    const std::size_t units = size / sizeof(char16_t);
    std::u16string text(units, u'\0');
    if (units > 0) {
        std::memcpy(text.data(), data, units * sizeof(char16_t));
    }
    // The text stops at the first zero unit. If there is none, every unit read is kept.
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string::npos) {
        text.resize(end);
    }
    return text;
}

}  // namespace detail

// --- Suites ------------------------------------------------------------------

Suites::Suites() : mPluginId(0), mEffectRef(InData()->effect_ref), mSuites(InData()->pica_basicP) {
    // The effect ref and basic suite are taken from InData() once, when the object is built, and
    // every later call uses these copies. The plugin ID is also fetched once here, for the calls
    // that name the plugin.
    mPluginId = RunningPluginIdAE();
}

// Asks the host for a new effect handle for the captured effect ref. The Effect that wraps it
// disposes the handle in its destructor.
Effect Suites::GetEffect() {
    AEGP_EffectRefH effectHandle = nullptr;
    NQ_AEGP_CHECK(mSuites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect(mPluginId, mEffectRef, &effectHandle),
                  "mSuites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect( mPluginId, mEffectRef, &effectHandle)");
    return Effect(this, 1, effectHandle);
}

Project Suites::GetProjectByIndex(A_long projIndex) {
    AEGP_ProjectH projHandle = nullptr;
    NQ_AEGP_CHECK(mSuites.ProjSuite6()->AEGP_GetProjectByIndex(projIndex, &projHandle),
                  "mSuites.ProjSuite6()->AEGP_GetProjectByIndex(projIndex, &projHandle)");
    return Project(this, 0, projHandle);
}

Footage Suites::NewFootage(const std::filesystem::path& path, const AEGP_FootageLayerKey* layerInfo,
                           const AEGP_FileSequenceImportOptions* sequenceOptions,
                           AEGP_InterpretationStyle interpStyle) {
    // pathU16Ptr points into pathU16, so pathU16 must stay alive until AEGP_NewFootage returns.
    const std::u16string pathU16 = path.u16string();
    const auto* pathU16Ptr = reinterpret_cast<const A_UTF16Char*>(pathU16.c_str());
    AEGP_FootageH footageHandle = nullptr;
    NQ_AEGP_CHECK(mSuites.FootageSuite5()->AEGP_NewFootage(GetPluginId(), pathU16Ptr, layerInfo, sequenceOptions,
                                                          interpStyle, nullptr, &footageHandle),
                  "mSuites.FootageSuite5()->AEGP_NewFootage(GetPluginId(), pathU16Ptr, layerInfo, sequenceOptions, "
                  "interpStyle, nullptr, &footageHandle)");
    return Footage(this, 1, footageHandle);
}

A_Time Suites::ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale) {
    const A_u_long timeScaleLu = timeScale;
    // Starting at {0, 1} keeps the denominator nonzero even before the host writes the value. The
    // layer time getters below start the same way.
    A_Time compTime{0, 1};
    NQ_AEGP_CHECK(mSuites.PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime(mEffectRef, whatTime, timeScaleLu, &compTime),
                  "mSuites.PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( mEffectRef, whatTime, timeScaleLu, "
                  "&compTime)");
    return compTime;
}

// Starting and ending an undo group are separate calls. If a caller throws between them, nothing
// here ends the open group.
void Suites::StartUndoGroup(const std::string& name) {
    NQ_AEGP_CHECK(mSuites.UtilitySuite6()->AEGP_StartUndoGroup(name.c_str()),
                  "mSuites.UtilitySuite6()->AEGP_StartUndoGroup(name.c_str())");
}

void Suites::EndUndoGroup() {
    NQ_AEGP_CHECK(mSuites.UtilitySuite6()->AEGP_EndUndoGroup(), "mSuites.UtilitySuite6()->AEGP_EndUndoGroup()");
}

bool Suites::IsScriptingAvailable() {
    A_Boolean available = FALSE;
    NQ_AEGP_CHECK(mSuites.UtilitySuite6()->AEGP_IsScriptingAvailable(&available),
                  "mSuites.UtilitySuite6()->AEGP_IsScriptingAvailable(&available)");
    // Comparing with FALSE rather than TRUE makes any nonzero host value count as true. IsOpen and
    // IsAddLayerValid test their results the same way.
    return available != FALSE;
}

std::string Suites::ExecuteScript(const std::string& script) {
    AEGP_MemHandle outScriptH = nullptr;
    // The script text is handed over as its own bytes, and a failure to run it throws here, before
    // any result is read.
    NQ_AEGP_CHECK(mSuites.UtilitySuite5()->AEGP_ExecuteScript(
                      GetPluginId(), reinterpret_cast<const A_char*>(script.c_str()), FALSE, &outScriptH, nullptr),
                  "mSuites.UtilitySuite5()->AEGP_ExecuteScript( GetPluginId(), reinterpret_cast<const "
                  "A_char*>(script.c_str()), FALSE, &outScriptH, nullptr)");
    // A null result handle means no text was returned, so the result is empty.
    if (outScriptH == nullptr) {
        return {};
    }
    // The result handle is the caller's: freed once its text is copied.
    MemHandle result(this, 1, outScriptH);
    const auto* bytes = static_cast<const char*>(result.GetPtr());
    const AEGP_MemSize size = result.GetSize();
    // An empty result handle gives an empty text. Otherwise one trailing zero byte, if present, is
    // dropped and the rest is kept unchanged. For example, the 3 bytes "42\0" give "42", while
    // "42" with no terminator keeps both bytes. Zero bytes inside the text stay in it.
    if (size == 0) {
        return {};
    }
    const std::size_t length = bytes[size - 1] == '\0' ? static_cast<std::size_t>(size - 1)
                                                         : static_cast<std::size_t>(size);
    return std::string(bytes, length);
}

// --- Effect ------------------------------------------------------------------

Effect::~Effect() {
    // A moved-from Effect has a null handle and disposes nothing. The dispose call's result is not
    // checked.
    if (mEffectHandle == nullptr) {
        return;
    }
    ReportExceptionsAE([&] { GetSuites().EffectSuite2()->AEGP_DisposeEffect(mEffectHandle); });
}

// Unlike Path's move, this one copies mOwned and zeroes the source's copy in the body. It is
// nulling the handle that stops the source's destructor from disposing anything.
Effect::Effect(Effect&& other) noexcept
    : mSuites(other.mSuites), mOwned(other.mOwned), mEffectHandle(std::exchange(other.mEffectHandle, nullptr)) {
    other.mOwned = 0;
}

Layer Effect::GetEffectLayer() const {
    AEGP_LayerH layerH = nullptr;
    NQ_AEGP_CHECK(GetSuites().PFInterfaceSuite1()->AEGP_GetEffectLayer(GetEffectRef(), &layerH),
                  "GetSuites().PFInterfaceSuite1()->AEGP_GetEffectLayer( GetEffectRef(), &layerH)");
    return Layer(mSuites, 0, layerH);
}

CameraLayer Effect::GetEffectCamera(const A_Time& time, int policy) const {
    AEGP_LayerH cameraLayerH = nullptr;
    NQ_AEGP_CHECK(GetSuites().PFInterfaceSuite1()->AEGP_GetEffectCamera(GetEffectRef(), &time, &cameraLayerH),
                  "GetSuites().PFInterfaceSuite1()->AEGP_GetEffectCamera( GetEffectRef(), &time, &cameraLayerH)");
    // Only kThrowWhenMissing turns a missing camera into an exception. With any other policy, the
    // returned CameraLayer holds a null handle that the caller must check before use.
    if (cameraLayerH == nullptr && policy == kThrowWhenMissing) {
        NQ_THROW("Failed to find the camera layer.");
    }
    return CameraLayer(mSuites, 0, cameraLayerH);
}

// Same conversion as Suites::ConvertEffectToCompTime, but it goes through the ref from
// GetEffectRef() rather than the ref Suites captured.
A_Time Effect::ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale) const {
    const A_long whatTimeL = whatTime;
    const A_u_long timeScaleLu = timeScale;
    A_Time compTimeT{0, 1};
    NQ_AEGP_CHECK(GetSuites().PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime(GetEffectRef(), whatTimeL,
                                                                               timeScaleLu, &compTimeT),
                  "GetSuites().PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( GetEffectRef(), whatTimeL, "
                  "timeScaleLu, &compTimeT)");
    return compTimeT;
}

Stream Effect::GetNewEffectStreamByIndex(PF_ParamIndex paramIndex) const {
    AEGP_StreamRefH streamH = nullptr;
    NQ_AEGP_CHECK(
        GetSuites().StreamSuite2()->AEGP_GetNewEffectStreamByIndex(GetPluginId(), mEffectHandle, paramIndex, &streamH),
        "GetSuites().StreamSuite2()->AEGP_GetNewEffectStreamByIndex( GetPluginId(), mEffectHandle, paramIndex, "
        "&streamH)");
    return Stream(mSuites, 1, streamH);
}

// No host call is made here: the PathQuery only keeps this effect's ref, and its host calls happen
// later in GetNumPaths and GetPath.
PathQuery Effect::GetPathQuery() const {
    return PathQuery(mSuites, 1, GetEffectRef());
}

// --- Layer -------------------------------------------------------------------

A_long Layer::GetLayerIndex() const {
    A_long layerIndex = 0;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerIndex(mLayerHandle, &layerIndex),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerIndex(mLayerHandle, &layerIndex)");
    return layerIndex;
}

void Layer::ReorderLayer(A_long layerIndex) const {
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_ReorderLayer(mLayerHandle, layerIndex),
                  "GetSuites().LayerSuite8()->AEGP_ReorderLayer(mLayerHandle, layerIndex)");
}

// Sets a single flag per call. GetLayerFlags returns all of a layer's flags together as one bit
// mask, so a caller tests a flag by masking.
void Layer::SetLayerFlag(AEGP_LayerFlags singleFlag, bool val) const {
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_SetLayerFlag(mLayerHandle, singleFlag, val ? TRUE : FALSE),
                  "GetSuites().LayerSuite8()->AEGP_SetLayerFlag( mLayerHandle, singleFlag, val ? TRUE : FALSE)");
}

AEGP_LayerFlags Layer::GetLayerFlags() const {
    AEGP_LayerFlags flags = 0;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerFlags(mLayerHandle, &flags),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerFlags(mLayerHandle, &flags)");
    return flags;
}

AEGP_LayerIDVal Layer::GetLayerID() const {
    AEGP_LayerIDVal layerId = 0;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerID(mLayerHandle, &layerId),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerID(mLayerHandle, &layerId)");
    return layerId;
}

Comp Layer::GetLayerParentComp() const {
    AEGP_CompH compHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerParentComp(mLayerHandle, &compHandle),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerParentComp(mLayerHandle, &compHandle)");
    return Comp(mSuites, 0, compHandle);
}

Item Layer::GetLayerSourceItem(int policy) const {
    AEGP_ItemH itemHandle = nullptr;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerSourceItem(mLayerHandle, &itemHandle),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerSourceItem(mLayerHandle, &itemHandle)");
    // Same policy rule as GetEffectCamera: only kThrowWhenMissing turns a null source item into an
    // exception. Otherwise a null Item is returned.
    if (itemHandle == nullptr && policy == kThrowWhenMissing) {
        NQ_THROW("Failed to get the layer source item.");
    }
    return Item(mSuites, 0, itemHandle);
}

AEGP_ObjectType Layer::GetLayerObjectType() const {
    // -1 is what comes back if the host reports success without writing the type. The light and
    // camera type getters start the same way.
    AEGP_ObjectType objectType = -1;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerObjectType(mLayerHandle, &objectType),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerObjectType(mLayerHandle, &objectType)");
    return objectType;
}

AEGP_LightType Layer::GetLightType() const {
    AEGP_LightType lightType = -1;
    NQ_AEGP_CHECK(GetSuites().LightSuite2()->AEGP_GetLightType(mLayerHandle, &lightType),
                  "GetSuites().LightSuite2()->AEGP_GetLightType(mLayerHandle, &lightType)");
    return lightType;
}

A_Time Layer::GetLayerInPoint(AEGP_LTimeMode timeMode) const {
    A_Time inPoint{0, 1};
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerInPoint(mLayerHandle, timeMode, &inPoint),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerInPoint( mLayerHandle, timeMode, &inPoint)");
    return inPoint;
}

A_Time Layer::GetLayerDuration(AEGP_LTimeMode timeMode) const {
    A_Time duration{0, 1};
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerDuration(mLayerHandle, timeMode, &duration),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerDuration( mLayerHandle, timeMode, &duration)");
    return duration;
}

std::array<float, 16> Layer::GetLayerToWorldXform(const A_Time& compTime) const {
    const A_Time compTtime = compTime;
    A_Matrix4 matrix{};
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerToWorldXform(mLayerHandle, &compTtime, &matrix),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerToWorldXform( mLayerHandle, &compTtime, &matrix)");
    std::array<float, 16> result{};
    // The host matrix holds doubles in mat[row][column]. They are narrowed to float and laid out
    // row after row, so mat[3][0] lands at index 12 and mat[0][3] at index 3.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result[static_cast<std::size_t>(row * 4 + column)] = static_cast<float>(matrix.mat[row][column]);
        }
    }
    return result;
}

AEGP_StreamVal2 Layer::GetLayerStreamValue(AEGP_LayerStream whichStream, AEGP_LTimeMode timeMode, const A_Time& time,
                                           bool preExpression) const {
    const A_Time timePT = time;
    const A_Boolean preExpressionB = preExpression ? TRUE : FALSE;
    AEGP_StreamVal2 streamVal;
    // Zeroed so that any part of the value the host does not fill reads as zero. The time and the
    // flag are copied into host types first because the call takes them by pointer and as
    // A_Boolean.
    std::memset(&streamVal, 0, sizeof(streamVal));
    NQ_AEGP_CHECK(GetSuites().StreamSuite5()->AEGP_GetLayerStreamValue(mLayerHandle, whichStream, timeMode, &timePT,
                                                                      preExpressionB, &streamVal, nullptr),
                  "GetSuites().StreamSuite5()->AEGP_GetLayerStreamValue(mLayerHandle, whichStream, timeMode, "
                  "&timePT, preExpressionB, &streamVal, nullptr)");
    return streamVal;
}

Stream Layer::GetNewLayerStream(AEGP_LayerStream whichStream) const {
    AEGP_StreamRefH streamHandle = nullptr;
    NQ_AEGP_CHECK(
        GetSuites().StreamSuite5()->AEGP_GetNewLayerStream(GetPluginId(), mLayerHandle, whichStream, &streamHandle),
        "GetSuites().StreamSuite5()->AEGP_GetNewLayerStream( GetPluginId(), mLayerHandle, whichStream, "
        "&streamHandle)");
    // A new stream handle, wrapped with 1 like the effect stream from GetNewEffectStreamByIndex.
    return Stream(mSuites, 1, streamHandle);
}

// --- CameraLayer ---------------------------------------------------------------

AEGP_CameraType CameraLayer::GetCameraType() const {
    AEGP_CameraType cameraType = -1;
    NQ_AEGP_CHECK(GetSuites().CameraSuite2()->AEGP_GetCameraType(mLayerHandle, &cameraType),
                  "GetSuites().CameraSuite2()->AEGP_GetCameraType(mLayerHandle, &cameraType)");
    return cameraType;
}

// --- Comp --------------------------------------------------------------------

A_long Comp::GetCompNumLayers() const {
    A_long numLayers = 0;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetCompNumLayers(mCompHandle, &numLayers),
                  "GetSuites().LayerSuite8()->AEGP_GetCompNumLayers(mCompHandle, &numLayers)");
    return numLayers;
}

Layer Comp::GetCompLayerByIndex(A_long layerIndex) const {
    AEGP_LayerH layerH = nullptr;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetCompLayerByIndex(mCompHandle, layerIndex, &layerH),
                  "GetSuites().LayerSuite8()->AEGP_GetCompLayerByIndex( mCompHandle, layerIndex, &layerH)");
    return Layer(mSuites, 0, layerH);
}

Layer Comp::GetLayerFromLayerID(AEGP_LayerIDVal layerId) const {
    AEGP_LayerH layerH = nullptr;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_GetLayerFromLayerID(mCompHandle, layerId, &layerH),
                  "GetSuites().LayerSuite8()->AEGP_GetLayerFromLayerID( mCompHandle, layerId, &layerH)");
    return Layer(mSuites, 0, layerH);
}

Item Comp::GetItemFromComp() const {
    AEGP_ItemH itemH = nullptr;
    NQ_AEGP_CHECK(GetSuites().CompSuite4()->AEGP_GetItemFromComp(mCompHandle, &itemH),
                  "GetSuites().CompSuite4()->AEGP_GetItemFromComp(mCompHandle, &itemH)");
    return Item(mSuites, 0, itemH);
}

// Reads the handle straight from itemToAdd and leaves the item unchanged. A caller can ask this
// before AddLayer, which otherwise throws if the host refuses the item.
bool Comp::IsAddLayerValid(const Item& itemToAdd) const {
    A_Boolean isValid = FALSE;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_IsAddLayerValid(itemToAdd.mItemHandle, mCompHandle, &isValid),
                  "GetSuites().LayerSuite8()->AEGP_IsAddLayerValid( itemToAdd.mItemHandle, mCompHandle, &isValid)");
    return isValid != FALSE;
}

Layer Comp::AddLayer(const Item& itemToAdd) const {
    AEGP_LayerH layerH = nullptr;
    NQ_AEGP_CHECK(GetSuites().LayerSuite8()->AEGP_AddLayer(itemToAdd.mItemHandle, mCompHandle, &layerH),
                  "GetSuites().LayerSuite8()->AEGP_AddLayer( itemToAdd.mItemHandle, mCompHandle, &layerH)");
    return Layer(mSuites, 0, layerH);
}

Layer Comp::CreateNullInComp(const std::string& name, const A_Time* duration) const {
    // ToUtf16 throws utf8::invalid_utf8 for a name that is not valid UTF-8, so a bad name fails
    // before the host is called. u16Str must stay alive through the call because the host reads
    // its buffer. The duration pointer is passed through as given.
    const std::u16string u16Str = nq::ToUtf16(name);
    AEGP_LayerH layerH = nullptr;
    NQ_AEGP_CHECK(GetSuites().CompSuite11()->AEGP_CreateNullInComp(
                      reinterpret_cast<const A_UTF16Char*>(u16Str.c_str()), mCompHandle, duration, &layerH),
                  "GetSuites().CompSuite11()->AEGP_CreateNullInComp( reinterpret_cast<const "
                  "A_UTF16Char*>(u16Str.c_str()), mCompHandle, duration, &layerH)");
    return Layer(mSuites, 0, layerH);
}

}  // namespace nq::AEGP
