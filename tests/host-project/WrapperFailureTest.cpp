// Every wrapper operation turns its host call's failure into nq::Exception
// with the host's code and the call's text, naming the operation.

#include "ProjectFixture.h"

#include <PluginBase/AE/AEGPMaskPaths.h>
#include <PluginBase/AE/AEGPStreams.h>
#include <PluginBase/Exception.h>

#include <functional>
#include <string>

namespace {

// The injected failure code. Every case expects the thrown exception to carry exactly this value.
constexpr int32_t kHostCode = 1234;

// Objects made before the failure is injected.
struct Objects {
    // The references bind to the loop's locals, so an Objects must not outlive the iteration that
    // built it. layer, comp, item and project are held by value instead.
    nq::AEGP::Suites& suites;
    const nq::AEGP::Effect& effect;
    nq::AEGP::Layer layer;
    nq::AEGP::Comp comp;
    nq::AEGP::Item item;
    nq::AEGP::Project project;
    const nq::AEGP::Stream& stream;
    // footage and segment refer to non-const locals, so their references are non-const too.
    nq::AEGP::Footage& footage;
    const nq::AEGP::Path& path;
    nq::AEGP::PathSegment& segment;
};

// One row per wrapper operation: which host call to fail, what the exception must report, and the
// code that triggers it.
struct FailureCase {
    // The name handed to FailCall. The same host call appears in several rows when several
    // wrappers reach it.
    const char* hostCall;
    // The fully qualified wrapper function the exception must name. For nested helpers such as the
    // MemHandle methods, this is the helper, not the method the operation called.
    const char* function;
    // The call expression as the exception message must spell it, after "Failed to call ".
    const char* text;
    // Performs the wrapper call against objects built before the failure was injected.
    std::function<void(Objects&)> operation;
};

// Several rows fail calls that the setup also makes, such as GetEffect, GetProjectByIndex or
// GetPath. This works only because the setup runs before FailCall. Some operations fail in a
// nested call: a failing AEGP_GetMemHandleSize during ExecuteScript must be reported by
// MemHandle::GetSize. GetSourceName reports MemHandle::GetPtr or itself, depending on which host
// call fails. PF_PathInfo and PF_CheckoutPath both surface as PathQuery::GetPath.
// AEGP_SetStreamValue is reached by both SetStreamVal and SetStreamValue.
const FailureCase kCases[] = {
    {"AEGP_GetNewEffectForEffect", "nq::AEGP::Suites::GetEffect",
     "mSuites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect( mPluginId, mEffectRef, &effectHandle)",
     [](Objects& o) { o.suites.GetEffect(); }},
    {"AEGP_GetProjectByIndex", "nq::AEGP::Suites::GetProjectByIndex",
     "mSuites.ProjSuite6()->AEGP_GetProjectByIndex(projIndex, &projHandle)",
     [](Objects& o) { o.suites.GetProjectByIndex(0); }},
    {"AEGP_NewFootage", "nq::AEGP::Suites::NewFootage",
     "mSuites.FootageSuite5()->AEGP_NewFootage(GetPluginId(), pathU16Ptr, layerInfo, sequenceOptions, interpStyle, "
     "nullptr, &footageHandle)",
     [](Objects& o) { o.suites.NewFootage("/tmp/x.obj", nullptr, nullptr, 2); }},
    {"AEGP_ConvertEffectToCompTime", "nq::AEGP::Suites::ConvertEffectToCompTime",
     "mSuites.PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( mEffectRef, whatTime, timeScaleLu, &compTime)",
     [](Objects& o) { o.suites.ConvertEffectToCompTime(0, 25); }},
    {"AEGP_StartUndoGroup", "nq::AEGP::Suites::StartUndoGroup",
     "mSuites.UtilitySuite6()->AEGP_StartUndoGroup(name.c_str())", [](Objects& o) { o.suites.StartUndoGroup("u"); }},
    {"AEGP_EndUndoGroup", "nq::AEGP::Suites::EndUndoGroup", "mSuites.UtilitySuite6()->AEGP_EndUndoGroup()",
     [](Objects& o) { o.suites.EndUndoGroup(); }},
    {"AEGP_IsScriptingAvailable", "nq::AEGP::Suites::IsScriptingAvailable",
     "mSuites.UtilitySuite6()->AEGP_IsScriptingAvailable(&available)",
     [](Objects& o) { o.suites.IsScriptingAvailable(); }},
    {"AEGP_ExecuteScript", "nq::AEGP::Suites::ExecuteScript",
     "mSuites.UtilitySuite5()->AEGP_ExecuteScript( GetPluginId(), reinterpret_cast<const A_char*>(script.c_str()), "
     "FALSE, &outScriptH, nullptr)",
     [](Objects& o) { o.suites.ExecuteScript("1"); }},
    {"AEGP_GetMemHandleSize", "nq::AEGP::MemHandle::GetSize",
     "GetSuites().MemorySuite1()->AEGP_GetMemHandleSize(mMemHandle, &size)",
     [](Objects& o) { o.suites.ExecuteScript("1"); }},
    {"AEGP_LockMemHandle", "nq::AEGP::MemHandle::GetPtr",
     "GetSuites().MemorySuite1()->AEGP_LockMemHandle(mMemHandle, &mPtr)",
     [](Objects& o) { o.layer.GetSourceName(); }},
    {"AEGP_GetEffectLayer", "nq::AEGP::Effect::GetEffectLayer",
     "GetSuites().PFInterfaceSuite1()->AEGP_GetEffectLayer( GetEffectRef(), &layerH)",
     [](Objects& o) { o.effect.GetEffectLayer(); }},
    {"AEGP_GetEffectCamera", "nq::AEGP::Effect::GetEffectCamera",
     "GetSuites().PFInterfaceSuite1()->AEGP_GetEffectCamera( GetEffectRef(), &time, &cameraLayerH)",
     [](Objects& o) { o.effect.GetEffectCamera({0, 25}, 0); }},
    {"AEGP_ConvertEffectToCompTime", "nq::AEGP::Effect::ConvertEffectToCompTime",
     "GetSuites().PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( GetEffectRef(), whatTimeL, timeScaleLu, "
     "&compTimeT)",
     [](Objects& o) { o.effect.ConvertEffectToCompTime(0, 25); }},
    {"AEGP_GetNewEffectStreamByIndex", "nq::AEGP::Effect::GetNewEffectStreamByIndex",
     "GetSuites().StreamSuite2()->AEGP_GetNewEffectStreamByIndex( GetPluginId(), mEffectHandle, paramIndex, "
     "&streamH)",
     [](Objects& o) { o.effect.GetNewEffectStreamByIndex(1); }},
    {"AEGP_GetLayerIndex", "nq::AEGP::Layer::GetLayerIndex",
     "GetSuites().LayerSuite8()->AEGP_GetLayerIndex(mLayerHandle, &layerIndex)",
     [](Objects& o) { o.layer.GetLayerIndex(); }},
    {"AEGP_ReorderLayer", "nq::AEGP::Layer::ReorderLayer",
     "GetSuites().LayerSuite8()->AEGP_ReorderLayer(mLayerHandle, layerIndex)",
     [](Objects& o) { o.layer.ReorderLayer(0); }},
    {"AEGP_SetLayerFlag", "nq::AEGP::Layer::SetLayerFlag",
     "GetSuites().LayerSuite8()->AEGP_SetLayerFlag( mLayerHandle, singleFlag, val ? TRUE : FALSE)",
     [](Objects& o) { o.layer.SetLayerFlag(AEGP_LayerFlag_SHY, true); }},
    {"AEGP_GetLayerFlags", "nq::AEGP::Layer::GetLayerFlags",
     "GetSuites().LayerSuite8()->AEGP_GetLayerFlags(mLayerHandle, &flags)",
     [](Objects& o) { o.layer.GetLayerFlags(); }},
    {"AEGP_GetLayerID", "nq::AEGP::Layer::GetLayerID",
     "GetSuites().LayerSuite8()->AEGP_GetLayerID(mLayerHandle, &layerId)", [](Objects& o) { o.layer.GetLayerID(); }},
    {"AEGP_GetLayerParentComp", "nq::AEGP::Layer::GetLayerParentComp",
     "GetSuites().LayerSuite8()->AEGP_GetLayerParentComp(mLayerHandle, &compHandle)",
     [](Objects& o) { o.layer.GetLayerParentComp(); }},
    {"AEGP_GetLayerSourceItem", "nq::AEGP::Layer::GetLayerSourceItem",
     "GetSuites().LayerSuite8()->AEGP_GetLayerSourceItem(mLayerHandle, &itemHandle)",
     [](Objects& o) { o.layer.GetLayerSourceItem(0); }},
    {"AEGP_GetLayerObjectType", "nq::AEGP::Layer::GetLayerObjectType",
     "GetSuites().LayerSuite8()->AEGP_GetLayerObjectType(mLayerHandle, &objectType)",
     [](Objects& o) { o.layer.GetLayerObjectType(); }},
    {"AEGP_GetLightType", "nq::AEGP::Layer::GetLightType",
     "GetSuites().LightSuite2()->AEGP_GetLightType(mLayerHandle, &lightType)",
     [](Objects& o) { o.layer.GetLightType(); }},
    {"AEGP_GetLayerInPoint", "nq::AEGP::Layer::GetLayerInPoint",
     "GetSuites().LayerSuite8()->AEGP_GetLayerInPoint( mLayerHandle, timeMode, &inPoint)",
     [](Objects& o) { o.layer.GetLayerInPoint(AEGP_LTimeMode_CompTime); }},
    {"AEGP_GetLayerDuration", "nq::AEGP::Layer::GetLayerDuration",
     "GetSuites().LayerSuite8()->AEGP_GetLayerDuration( mLayerHandle, timeMode, &duration)",
     [](Objects& o) { o.layer.GetLayerDuration(AEGP_LTimeMode_CompTime); }},
    {"AEGP_GetLayerToWorldXform", "nq::AEGP::Layer::GetLayerToWorldXform",
     "GetSuites().LayerSuite8()->AEGP_GetLayerToWorldXform( mLayerHandle, &compTtime, &matrix)",
     [](Objects& o) { o.layer.GetLayerToWorldXform({0, 25}); }},
    {"AEGP_GetLayerStreamValue", "nq::AEGP::Layer::GetLayerStreamValue",
     "GetSuites().StreamSuite5()->AEGP_GetLayerStreamValue(mLayerHandle, whichStream, timeMode, &timePT, "
     "preExpressionB, &streamVal, nullptr)",
     [](Objects& o) { o.layer.GetLayerStreamValue(AEGP_LayerStream_POSITION, 1, {0, 25}, false); }},
    {"AEGP_GetNewLayerStream", "nq::AEGP::Layer::GetNewLayerStream",
     "GetSuites().StreamSuite5()->AEGP_GetNewLayerStream( GetPluginId(), mLayerHandle, whichStream, &streamHandle)",
     [](Objects& o) { o.layer.GetNewLayerStream(AEGP_LayerStream_POSITION); }},
    {"AEGP_GetLayerName", "nq::AEGP::Layer::GetSourceName",
     "GetSuites().LayerSuite8()->AEGP_GetLayerName( GetPluginId(), mLayerHandle, nullptr, &handle)",
     [](Objects& o) { o.layer.GetSourceName(); }},
    {"AEGP_GetCameraType", "nq::AEGP::CameraLayer::GetCameraType",
     "GetSuites().CameraSuite2()->AEGP_GetCameraType(mLayerHandle, &cameraType)",
     [](Objects& o) { o.effect.GetEffectCamera({0, 25}, 1).GetCameraType(); }},
    {"AEGP_GetCompNumLayers", "nq::AEGP::Comp::GetCompNumLayers",
     "GetSuites().LayerSuite8()->AEGP_GetCompNumLayers(mCompHandle, &numLayers)",
     [](Objects& o) { o.comp.GetCompNumLayers(); }},
    {"AEGP_GetCompLayerByIndex", "nq::AEGP::Comp::GetCompLayerByIndex",
     "GetSuites().LayerSuite8()->AEGP_GetCompLayerByIndex( mCompHandle, layerIndex, &layerH)",
     [](Objects& o) { o.comp.GetCompLayerByIndex(0); }},
    {"AEGP_GetLayerFromLayerID", "nq::AEGP::Comp::GetLayerFromLayerID",
     "GetSuites().LayerSuite8()->AEGP_GetLayerFromLayerID( mCompHandle, layerId, &layerH)",
     [](Objects& o) { o.comp.GetLayerFromLayerID(1); }},
    {"AEGP_GetItemFromComp", "nq::AEGP::Comp::GetItemFromComp",
     "GetSuites().CompSuite4()->AEGP_GetItemFromComp(mCompHandle, &itemH)",
     [](Objects& o) { o.comp.GetItemFromComp(); }},
    {"AEGP_IsAddLayerValid", "nq::AEGP::Comp::IsAddLayerValid",
     "GetSuites().LayerSuite8()->AEGP_IsAddLayerValid( itemToAdd.mItemHandle, mCompHandle, &isValid)",
     [](Objects& o) { o.comp.IsAddLayerValid(o.item); }},
    {"AEGP_AddLayer", "nq::AEGP::Comp::AddLayer",
     "GetSuites().LayerSuite8()->AEGP_AddLayer( itemToAdd.mItemHandle, mCompHandle, &layerH)",
     [](Objects& o) { o.comp.AddLayer(o.item); }},
    {"AEGP_CreateNullInComp", "nq::AEGP::Comp::CreateNullInComp",
     "GetSuites().CompSuite11()->AEGP_CreateNullInComp( reinterpret_cast<const A_UTF16Char*>(u16Str.c_str()), "
     "mCompHandle, duration, &layerH)",
     [](Objects& o) { o.comp.CreateNullInComp("Null", nullptr); }},
    {"AEGP_GetItemType", "nq::AEGP::Item::GetItemType", "GetSuites().ItemSuite6()->AEGP_GetItemType(mItemHandle, &type)",
     [](Objects& o) { o.item.GetItemType(); }},
    {"AEGP_GetItemName", "nq::AEGP::Item::GetItemName",
     "GetSuites().ItemSuite9()->AEGP_GetItemName( GetPluginId(), mItemHandle, &handle)",
     [](Objects& o) { o.item.GetItemName(); }},
    {"AEGP_GetItemParentFolder", "nq::AEGP::Item::GetItemParentFolder",
     "GetSuites().ItemSuite6()->AEGP_GetItemParentFolder(mItemHandle, &itemHandle)",
     [](Objects& o) { o.item.GetItemParentFolder(); }},
    {"AEGP_GetItemDimensions", "nq::AEGP::Item::GetItemDimensions",
     "GetSuites().ItemSuite6()->AEGP_GetItemDimensions( mItemHandle, &d.width, &d.height)",
     [](Objects& o) { o.item.GetItemDimensions(); }},
    {"AEGP_GetMainFootageFromItem", "nq::AEGP::Item::GetMainFootageFromItem",
     "GetSuites().FootageSuite5()->AEGP_GetMainFootageFromItem( mItemHandle, &footageHandle)",
     [](Objects& o) { o.item.GetMainFootageFromItem(); }},
    {"AEGP_CreateNewFolder", "nq::AEGP::Item::CreateNewFolder",
     "GetSuites().ItemSuite9()->AEGP_CreateNewFolder( u16NamePtr, mItemHandle, &itemHandle)",
     [](Objects& o) { o.project.GetProjectRootFolder().CreateNewFolder("F"); }},
    {"AEGP_AddFootageToProject", "nq::AEGP::Item::AddFootageToProject",
     "GetSuites().FootageSuite5()->AEGP_AddFootageToProject( footage.mFootageHandle, mItemHandle, &itemHandle)",
     [](Objects& o) { o.project.GetProjectRootFolder().AddFootageToProject(o.footage); }},
    {"AEGP_GetProjectRootFolder", "nq::AEGP::Project::GetProjectRootFolder",
     "GetSuites().ProjSuite6()->AEGP_GetProjectRootFolder(mProjectHandle, &itemHandle)",
     [](Objects& o) { o.project.GetProjectRootFolder(); }},
    {"AEGP_GetFirstProjItem", "nq::AEGP::Project::GetFirstProjItem",
     "GetSuites().ItemSuite6()->AEGP_GetFirstProjItem(mProjectHandle, &itemHandle)",
     [](Objects& o) { o.project.GetFirstProjItem(); }},
    {"AEGP_GetNextProjItem", "nq::AEGP::Project::GetNextProjItem",
     "GetSuites().ItemSuite6()->AEGP_GetNextProjItem( mProjectHandle, item.mItemHandle, &itemHandle)",
     [](Objects& o) { o.project.GetNextProjItem(o.item); }},
    {"AEGP_GetFootageNumFiles", "nq::AEGP::Footage::GetFootageNumFiles",
     "GetSuites().FootageSuite5()->AEGP_GetFootageNumFiles( mFootageHandle, &numFiles, &numFilesPerFrame)",
     [](Objects& o) { o.footage.GetFootageNumFiles(); }},
    {"AEGP_GetFootagePath", "nq::AEGP::Footage::GetFootagePath",
     "GetSuites().FootageSuite5()->AEGP_GetFootagePath( mFootageHandle, frameNum, fileIndex, &handle)",
     [](Objects& o) { o.footage.GetFootagePath(0, 0); }},
    {"AEGP_GetNewStreamValue", "nq::AEGP::Stream::GetNewStreamValue",
     "GetSuites().StreamSuite5()->AEGP_GetNewStreamValue( GetPluginId(), mStreamHandle, timeMode, &timeT, "
     "preExpressionB, &value)",
     [](Objects& o) { o.stream.GetNewStreamValue(1, {0, 25}, true); }},
    {"AEGP_SetStreamValue", "nq::AEGP::Stream::SetStreamVal",
     "GetSuites().StreamSuite5()->AEGP_SetStreamValue( GetPluginId(), mStreamHandle, &value)",
     [](Objects& o) { o.stream.SetStreamVal(AEGP_StreamVal2{}); }},
    {"AEGP_SetStreamValue", "nq::AEGP::Stream::SetStreamValue",
     "GetSuites().StreamSuite5()->AEGP_SetStreamValue( GetPluginId(), mStreamHandle, &value.GetValue())",
     [](Objects& o) { o.stream.SetStreamValue(nq::AEGP::StreamValue(&o.suites, 0, AEGP_StreamValue2{})); }},
    {"AEGP_GetStreamName", "nq::AEGP::Stream::GetStreamName",
     "GetSuites().StreamSuite5()->AEGP_GetStreamName( GetPluginId(), mStreamHandle, FALSE, &handle)",
     [](Objects& o) { o.stream.GetStreamName(); }},
    {"AEGP_SetStreamName", "nq::AEGP::Stream::SetStreamName",
     "GetSuites().DynamicStreamSuite4()->AEGP_SetStreamName( mStreamHandle, reinterpret_cast<const "
     "A_UTF16Char*>(u16Str.c_str()))",
     [](Objects& o) { o.stream.SetStreamName("n"); }},
    {"AEGP_GetDynamicStreamFlags", "nq::AEGP::Stream::GetDynamicStreamFlags",
     "GetSuites().DynamicStreamSuite4()->AEGP_GetDynamicStreamFlags( mStreamHandle, &flags)",
     [](Objects& o) { o.stream.GetDynamicStreamFlags(); }},
    {"AEGP_SetDynamicStreamFlag", "nq::AEGP::Stream::SetDynamicStreamFlag",
     "GetSuites().DynamicStreamSuite4()->AEGP_SetDynamicStreamFlag( mStreamHandle, one_flag, undoableB, setB)",
     [](Objects& o) { o.stream.SetDynamicStreamFlag(AEGP_DynStreamFlag_HIDDEN, false, true); }},
    {"AEGP_SetExpression", "nq::AEGP::Stream::SetExpression",
     "GetSuites().StreamSuite5()->AEGP_SetExpression( GetPluginId(), mStreamHandle, reinterpret_cast<const "
     "A_UTF16Char*>(u16Value.c_str()))",
     [](Objects& o) { o.stream.SetExpression("value"); }},
    {"AEGP_SetExpressionState", "nq::AEGP::Stream::SetExpressionState",
     "GetSuites().StreamSuite5()->AEGP_SetExpressionState( GetPluginId(), mStreamHandle, enabled ? TRUE : FALSE)",
     [](Objects& o) { o.stream.SetExpressionState(true); }},
    {"PF_NumPaths", "nq::AEGP::PathQuery::GetNumPaths",
     "GetSuites().PathQuerySuite1()->PF_NumPaths(mEffectPtr, &numPaths)",
     [](Objects& o) { o.effect.GetPathQuery().GetNumPaths(); }},
    {"PF_PathInfo", "nq::AEGP::PathQuery::GetPath",
     "GetSuites().PathQuerySuite1()->PF_PathInfo(mEffectPtr, ind, &pathID)",
     [](Objects& o) { o.effect.GetPathQuery().GetPath(0, 0, 1, 25); }},
    {"PF_CheckoutPath", "nq::AEGP::PathQuery::GetPath",
     "GetSuites().PathQuerySuite1()->PF_CheckoutPath( mEffectPtr, pathID, whatTime, timeStep, timeScale, &pathPtr)",
     [](Objects& o) { o.effect.GetPathQuery().GetPath(0, 0, 1, 25); }},
    {"PF_PathIsOpen", "nq::AEGP::Path::IsOpen",
     "GetSuites().PathDataSuite1()->PF_PathIsOpen( mEffectPtr, mPathOutlinePtr, &isOpen)",
     [](Objects& o) { o.path.IsOpen(); }},
    {"PF_PathNumSegments", "nq::AEGP::Path::GetNumSegments",
     "GetSuites().PathDataSuite1()->PF_PathNumSegments( mEffectPtr, mPathOutlinePtr, &numSegments)",
     [](Objects& o) { o.path.GetNumSegments(); }},
    {"PF_PathVertexInfo", "nq::AEGP::Path::GetVertexInfo",
     "GetSuites().PathDataSuite1()->PF_PathVertexInfo( mEffectPtr, mPathOutlinePtr, whichPoint, &v)",
     [](Objects& o) { o.path.GetVertexInfo(0); }},
    {"PF_PathPrepareSegLength", "nq::AEGP::Path::GetSegment",
     "GetSuites().PathDataSuite1()->PF_PathPrepareSegLength( mEffectPtr, mPathOutlinePtr, whichSeg, frequency, "
     "&lengthPrep)",
     [](Objects& o) { o.path.GetSegment(0, 10); }},
    {"PF_PathGetSegLength", "nq::AEGP::PathSegment::GetLength",
     "GetSuites().PathDataSuite1()->PF_PathGetSegLength( mEffectPtr, mPathOutlinePtr, mWhichSeg, &mPathSegPrepPtr, "
     "&length)",
     [](Objects& o) { o.segment.GetLength(); }},
    {"PF_PathEvalSegLength", "nq::AEGP::PathSegment::EvalAtLength",
     "GetSuites().PathDataSuite1()->PF_PathEvalSegLength(mEffectPtr, mPathOutlinePtr, &mPathSegPrepPtr, mWhichSeg, "
     "length, &d.x, &d.y)",
     [](Objects& o) { o.segment.EvalAtLength(1.0); }},
};

// A distinct fixture name over ProjectTest, so these tests report under their own suite.
class WrapperFailureTest : public ProjectTest {};

// Every case rebuilds the whole object set inside its own Call. The failure is injected only after
// that setup, so just the operation's own host call fails.
TEST_F(WrapperFailureTest, EachHostCallFailureCarriesItsCodeAndCallText) {
    // A perspective camera lets GetEffectCamera return a camera layer for the GetCameraType row.
    mModel.AddCamera(*mComp, "Camera", AEGP_CameraType_PERSPECTIVE);
    // A mask with two vertices gives PathQuery a path, so the setup's GetPath and GetSegment
    // succeed and the Path and PathSegment rows have an object to fail on.
    mModel.AddMask(*mLayer, true, {{0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}});
    // Every row runs; because EXPECT is used, a row that does not throw or reports the wrong data
    // fails without stopping the rest.
    for (const FailureCase& c : kCases) {
        // Failures are labelled with the call text, since several rows share a host call name.
        SCOPED_TRACE(c.text);
        Call call(*this);
        nq::AEGP::Suites suites;
        // This and the following setup calls succeed because no failure is injected yet.
        const nq::AEGP::Effect effect = suites.GetEffect();
        // The effect's layer; the Layer rows use it, and the comp and item below are taken from
        // it.
        const nq::AEGP::Layer layer = effect.GetEffectLayer();
        const nq::AEGP::Comp comp = layer.GetLayerParentComp();
        // The effect layer's source item, used by IsAddLayerValid, AddLayer and GetNextProjItem,
        // and to reach the footage.
        const nq::AEGP::Item item = layer.GetLayerSourceItem(1);
        // Project 0, whose root folder the CreateNewFolder and AddFootageToProject rows use.
        const nq::AEGP::Project project = suites.GetProjectByIndex(0);
        // The stream for effect parameter 1, used by every Stream row.
        const nq::AEGP::Stream stream = effect.GetNewEffectStreamByIndex(1);
        // The item's main footage, used by the Footage rows and by AddFootageToProject.
        nq::AEGP::Footage footage = item.GetMainFootageFromItem();
        // Path 0 from the mask added above, used by the Path rows.
        const nq::AEGP::Path path = effect.GetPathQuery().GetPath(0, 0, 1, 25);
        // The segment is prepared here, so the PathSegment rows reach only GetLength and
        // EvalAtLength.
        nq::AEGP::PathSegment segment = path.GetSegment(0, 10);
        // Built last, after every wrapper exists, because its references point at these locals.
        Objects objects{suites, effect, layer, comp, item, project, stream, footage, path, segment};

        // From here on, the named host call returns kHostCode instead of succeeding.
        mHost.Calls().FailCall(c.hostCall, kHostCode);
        // The thrown nq::Exception must name the wrapper function, carry "Failed to call "
        // followed by the call text, and hold kHostCode.
        EXPECT_TRUE(nq::test::Throws([&] { c.operation(objects); },
                                     nq::test::InFunction(c.function, std::string("Failed to call ") + c.text, kHostCode)));
        // Clearing the injection keeps the next iteration's setup calls from failing.
        mHost.Calls().ClearAll();
    }
}

TEST_F(WrapperFailureTest, MissingSuiteThrowsTheBareCode) {
    // Only the version 8 layer suite is withheld. GetEffect and GetEffectLayer go through the PF
    // interface suite and still work.
    mHost.Suites().MakeMissing(kAEGPLayerSuite, kAEGPLayerSuiteVersion8);
    // Call and Suites are created after the suite is withheld.
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Layer layer = effect.GetEffectLayer();
    // A missing suite is reported as a bare int code, not as nq::Exception. Any other exception
    // type escapes this handler and fails the test.
    try {
        // GetLayerIndex uses LayerSuite8, which is now missing.
        layer.GetLayerIndex();
        // Reaching this line means nothing was thrown.
        FAIL() << "no exception";
    } catch (int code) {
        EXPECT_EQ(code, PF_Err_BAD_CALLBACK_PARAM);
    }
}

}  // namespace
