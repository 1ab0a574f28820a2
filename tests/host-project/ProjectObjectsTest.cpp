// The project-object wrappers against the host's project model: what each
// operation reads or changes, and what each releases exactly once.

#include "ProjectFixture.h"

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using ::testing::HasSubstr;

using ProjectObjectsTest = ProjectTest;

// The effect's layer sits at index 0 of the fixture's composition, "Comp 1" at 1920 by 1080, and
// its source item is named "Source". Converting 50 at scale 25 gives the same time back in this
// project.
TEST_F(ProjectObjectsTest, EffectLayerCompositionAndItem) {
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Layer layer = effect.GetEffectLayer();
    EXPECT_EQ(layer.GetLayerIndex(), 0);
    EXPECT_EQ(layer.GetLayerID(), mLayer->id);
    EXPECT_EQ(layer.GetSourceName(), "Source");
    EXPECT_EQ(layer.GetLayerObjectType(), AEGP_ObjectType_AV);
    const nq::AEGP::Item compItem = layer.GetLayerParentComp().GetItemFromComp();
    EXPECT_EQ(compItem.GetItemName(), "Comp 1");
    EXPECT_EQ(compItem.GetItemType(), AEGP_ItemType_COMP);
    const nq::AEGP::ItemDimensions d = compItem.GetItemDimensions();
    EXPECT_EQ(d.width, 1920);
    EXPECT_EQ(d.height, 1080);
    const nq::AEGP::Item source = layer.GetLayerSourceItem(nq::AEGP::kThrowWhenMissing);
    EXPECT_EQ(source.GetItemName(), "Source");
    const A_Time compTime = effect.ConvertEffectToCompTime(50, 25);
    EXPECT_EQ(compTime.value, 50);
    EXPECT_EQ(compTime.scale, 25u);
}

TEST_F(ProjectObjectsTest, CallsCarryThePluginIdFromRegistration) {
    // The name registered is the one from GetPluginName. The id 1 handed out at registration is
    // the id the effect request carries.
    ASSERT_EQ(mModel.RegisteredPlugins(), (std::vector<std::string>{"ProjectTestPlugin"}));
    Call call(*this);
    nq::AEGP::Suites suites;
    EXPECT_EQ(suites.GetPluginId(), 1);
    const nq::AEGP::Effect effect = suites.GetEffect();
    EXPECT_EQ(mModel.EffectRequestIds(), (std::vector<AEGP_PluginID>{1}));
}

TEST_F(ProjectObjectsTest, EffectReferenceIsDisposedOnce) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        nq::AEGP::Effect effect = suites.GetEffect();
        // The moved-from effect disposes nothing, so the reference is disposed exactly once, when
        // the scope ends.
        nq::AEGP::Effect moved = std::move(effect);
        EXPECT_EQ(mHost.Calls().Count("AEGP_DisposeEffect"), 0);
    }
    EXPECT_EQ(mHost.Calls().Count("AEGP_DisposeEffect"), 1);
}

TEST_F(ProjectObjectsTest, LayerWithoutSourceItem) {
    nq::host::ProjectLayer& light = mModel.AddLight(*mComp, "Light 1", AEGP_LightType_POINT);
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Layer layer = effect.GetEffectLayer().GetLayerParentComp().GetLayerFromLayerID(light.id);
    // A light layer has no source item. The empty policy returns an empty item, the throw policy
    // throws, and the light's source name is its layer name.
    EXPECT_TRUE(layer.GetLayerSourceItem(nq::AEGP::kReturnEmptyWhenMissing).IsEmpty());
    EXPECT_TRUE(nq::test::Throws([&] { layer.GetLayerSourceItem(nq::AEGP::kThrowWhenMissing); },
                                 nq::test::InFunction("nq::AEGP::Layer::GetLayerSourceItem",
                                                      "Failed to get the layer source item.")));
    EXPECT_EQ(layer.GetLightType(), AEGP_LightType_POINT);
    EXPECT_EQ(layer.GetSourceName(), "Light 1");
}

TEST_F(ProjectObjectsTest, EffectCameraByPolicy) {
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    const A_Time time{0, 25};
    EXPECT_TRUE(effect.GetEffectCamera(time, nq::AEGP::kReturnEmptyWhenMissing).IsEmpty());
    // A policy value of 7 also gives an empty camera here.
    EXPECT_TRUE(effect.GetEffectCamera(time, 7).IsEmpty());
    EXPECT_TRUE(nq::test::Throws([&] { effect.GetEffectCamera(time, nq::AEGP::kThrowWhenMissing); },
                                 "Failed to find the camera layer."));
    // The camera is added while the call is running, and the same effect finds it on the next
    // lookup.
    mModel.AddCamera(*mComp, "Camera 1", AEGP_CameraType_ORTHOGRAPHIC);
    const nq::AEGP::CameraLayer camera = effect.GetEffectCamera(time, nq::AEGP::kThrowWhenMissing);
    ASSERT_FALSE(camera.IsEmpty());
    EXPECT_EQ(camera.GetCameraType(), AEGP_CameraType_ORTHOGRAPHIC);
}

TEST_F(ProjectObjectsTest, NullLayerMadeUnderAUniqueNameLinkedAndMoved) {
    mModel.AddLayer(*mComp, nullptr, "Mirvo Transform Null");
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Comp comp = effect.GetEffectLayer().GetLayerParentComp();
    // A layer already carries the base name, so the unique name gets the number 1.
    const std::string name = nq::AEGP::MakeUniqueLayerName(comp, "Mirvo Transform Null");
    EXPECT_EQ(name, "Mirvo Transform Null 1");
    const A_Time duration{5, 1};
    const nq::AEGP::Layer null = comp.CreateNullInComp(name, &duration);
    EXPECT_EQ(null.GetSourceName(), name);
    // The new null goes in at index 0, and the composition now holds three layers: the effect's,
    // the one added above and the null. ReorderLayer(2) then moves it to the last index, where it
    // is found by ID and by index.
    EXPECT_EQ(comp.GetCompNumLayers(), 3);
    EXPECT_EQ(null.GetLayerIndex(), 0);
    EXPECT_EQ(null.GetLayerDuration(AEGP_LTimeMode_CompTime).value, 5);
    null.SetLayerFlag(AEGP_LayerFlag_SHY, true);
    EXPECT_NE(null.GetLayerFlags() & AEGP_LayerFlag_SHY, 0);
    null.SetLayerFlag(AEGP_LayerFlag_SHY, false);
    EXPECT_EQ(null.GetLayerFlags() & AEGP_LayerFlag_SHY, 0);
    null.ReorderLayer(2);
    EXPECT_EQ(null.GetLayerIndex(), 2);
    EXPECT_EQ(comp.GetLayerFromLayerID(null.GetLayerID()).GetLayerIndex(), 2);
    EXPECT_EQ(comp.GetCompLayerByIndex(2).GetSourceName(), name);
}

TEST_F(ProjectObjectsTest, ProjectItemsFoldersAndLayersFromItems) {
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Project project = suites.GetProjectByIndex(0);
    const nq::AEGP::Item root = project.GetProjectRootFolder();
    const nq::AEGP::Item folder = root.CreateNewFolder("Imported \xC3\xA9");
    EXPECT_EQ(folder.GetItemType(), AEGP_ItemType_FOLDER);
    EXPECT_EQ(folder.GetItemName(), "Imported \xC3\xA9");
    std::vector<std::string> names;
    // The walk ends when GetNextProjItem returns an empty item, and the order is the composition,
    // the source, then the new folder.
    for (nq::AEGP::Item item = project.GetFirstProjItem(); !item.IsEmpty(); item = project.GetNextProjItem(item)) {
        names.push_back(item.GetItemName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Comp 1", "Source", "Imported \xC3\xA9"}));

    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Comp comp = effect.GetEffectLayer().GetLayerParentComp();
    const nq::AEGP::Item source = project.GetNextProjItem(project.GetFirstProjItem());
    EXPECT_TRUE(comp.IsAddLayerValid(source));
    // A composition cannot be added as a layer to itself.
    EXPECT_FALSE(comp.IsAddLayerValid(comp.GetItemFromComp()));
    const nq::AEGP::Layer added = comp.AddLayer(source);
    EXPECT_EQ(added.GetSourceName(), "Source");
    // Two layers now: the effect's own and the one just added.
    EXPECT_EQ(comp.GetCompNumLayers(), 2);
    const nq::AEGP::Footage footage = source.GetMainFootageFromItem();
    EXPECT_EQ(footage.GetFootageNumFiles(), 1);
    EXPECT_EQ(footage.GetFootagePath(0, 0), std::filesystem::path("/footage/source.png"));
}

TEST_F(ProjectObjectsTest, FootageWithoutAFileHasAnEmptyPath) {
    // A footage item with an empty path, such as a solid, reports no files and an empty path
    // instead of throwing.
    nq::host::ProjectItem& solid = mModel.AddFootageItem("Solid", u"", 100, 100);
    mModel.AddLayer(*mComp, &solid);
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Footage footage =
        effect.GetEffectLayer().GetLayerParentComp().GetCompLayerByIndex(1).GetLayerSourceItem(1).GetMainFootageFromItem();
    EXPECT_EQ(footage.GetFootageNumFiles(), 0);
    EXPECT_TRUE(footage.GetFootagePath(0, 0).empty());
}

// A real one-line OBJ file is written to the temp directory, named with the process id so parallel
// test runs do not share it. It is removed before the base teardown runs.
class FootageTest : public ProjectTest {
public:
    void SetUp() override {
        ProjectTest::SetUp();
        mFile = std::filesystem::temp_directory_path() / ("nq-project-footage-" + std::to_string(::getpid()) + ".obj");
        std::ofstream(mFile) << "v 0 0 0\n";
    }
    void TearDown() override {
        std::filesystem::remove(mFile);
        ProjectTest::TearDown();
    }
    std::filesystem::path mFile;
};

// Footage that never joins the project belongs to the wrapper, and after the move only the new
// owner disposes it, once.
TEST_F(FootageTest, FootageNotAddedIsDisposedOnce) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        nq::AEGP::Footage footage =
            suites.NewFootage(mFile, nullptr, nullptr, AEGP_InterpretationStyle_NO_DIALOG_NO_GUESS);
        EXPECT_EQ(footage.GetFootagePath(0, 0), mFile);
        nq::AEGP::Footage moved = std::move(footage);
        EXPECT_EQ(mModel.LiveFootage(), 1);
    }
    EXPECT_EQ(mModel.FootageDisposals(), 1);
    EXPECT_EQ(mModel.LiveFootage(), 0);
}

// Adding footage to the project hands it over. The wrapper becomes empty, and AEGP_DisposeFootage
// is never called.
TEST_F(FootageTest, FootageAddedToTheProjectIsNotDisposed) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        nq::AEGP::Footage footage =
            suites.NewFootage(mFile, nullptr, nullptr, AEGP_InterpretationStyle_NO_DIALOG_NO_GUESS);
        const nq::AEGP::Item folder = suites.GetProjectByIndex(0).GetProjectRootFolder().CreateNewFolder("Models");
        const nq::AEGP::Item item = folder.AddFootageToProject(footage);
        EXPECT_TRUE(footage.IsEmpty());
        EXPECT_EQ(item.GetItemParentFolder().GetItemName(), "Models");
        EXPECT_EQ(item.GetMainFootageFromItem().GetFootagePath(0, 0), mFile);
    }
    EXPECT_EQ(mHost.Calls().Count("AEGP_DisposeFootage"), 0);
    EXPECT_EQ(mModel.LiveFootage(), 0);
}

// A missing file makes the host's AEGP_NewFootage fail, and the exception carries
// kErrInternalStructDamaged.
TEST_F(FootageTest, MissingFileFailsWithTheHostsCode) {
    Call call(*this);
    nq::AEGP::Suites suites;
    EXPECT_TRUE(nq::test::Throws(
        [&] { suites.NewFootage(mFile.string() + ".missing", nullptr, nullptr, AEGP_InterpretationStyle_NO_DIALOG_NO_GUESS); },
        nq::test::ExpectedThrow{"with message \"Failed to call mSuites.FootageSuite5()->AEGP_NewFootage(", nq::kErrInternalStructDamaged}));
}

TEST_F(ProjectObjectsTest, UndoGroupsOpenAndClose) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        suites.StartUndoGroup("Link Null");
        // The group stays open between StartUndoGroup and EndUndoGroup.
        EXPECT_EQ(mModel.OpenUndoGroups(), 1);
        suites.EndUndoGroup();
    }
    ASSERT_EQ(mModel.UndoGroups().size(), 1u);
    EXPECT_EQ(mModel.UndoGroups()[0].name, "Link Null");
    EXPECT_TRUE(mModel.UndoGroups()[0].closed);
}

struct ScriptResultCase {
    const char* label;
    std::vector<uint8_t> bytes;
    std::string expected;
};

TEST_F(ProjectObjectsTest, ScriptResultHandlesAreReadAndFreed) {
    // A script result handle of size 0 gives an empty string. A trailing zero is cut, a missing
    // one is not needed, and only the final zero is cut, so an embedded zero survives. Each handle
    // is freed after it is read.
    const ScriptResultCase cases[] = {
        {"size 0", {}, ""},
        {"terminated", {'a', 'b', 'c', 0}, "abc"},
        {"not terminated", {'a', 'b', 'c'}, "abc"},
        {"only the last zero is cut", {'a', 0, 'b', 0}, std::string("a\0b", 3)},
    };
    for (const ScriptResultCase& c : cases) {
        mModel.Scripts().QueueRawResult(c.bytes);
        Call call(*this);
        nq::AEGP::Suites suites;
        EXPECT_EQ(suites.ExecuteScript("1"), c.expected) << c.label;
        EXPECT_EQ(mModel.LiveMemHandles(), 0) << c.label;
    }
    // With no raw result queued, the script host runs the script itself.
    Call call(*this);
    nq::AEGP::Suites suites;
    EXPECT_EQ(suites.ExecuteScript("'x' + 'y'"), "xy");
}

TEST_F(ProjectObjectsTest, FailingScriptIsThrown) {
    Call call(*this);
    nq::AEGP::Suites suites;
    // A script that throws makes ExecuteScript throw with the host call in its message.
    EXPECT_TRUE(nq::test::Throws(
        [&] { suites.ExecuteScript("throw new Error('nope')"); },
        nq::test::ExpectedThrow{"with message \"Failed to call mSuites.UtilitySuite5()->AEGP_ExecuteScript(", nq::kErrInternalStructDamaged}));
}

TEST_F(ProjectObjectsTest, MemHandleUnlocksAndFreesEvenWhenUnlockFails) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        AEGP_MemHandle raw = nullptr;
        ASSERT_EQ(suites.GetSuiteHandler().MemorySuite1()->AEGP_NewMemHandle(0, "test", 8, AEGP_MemFlag_NONE, &raw),
                  A_Err_NONE);
        nq::AEGP::MemHandle handle(&suites, 1, raw);
        // The first GetPtr locks the handle, and the second returns the same pointer without
        // locking again.
        void* first = handle.GetPtr();
        EXPECT_EQ(handle.GetPtr(), first);
        EXPECT_EQ(handle.GetSize(), 8u);
        EXPECT_EQ(mHost.Calls().Count("AEGP_LockMemHandle"), 1);
        // Unlock will fail when the handle is destroyed, but the free must still happen, once,
        // with no handle left.
        mHost.Calls().FailCall("AEGP_UnlockMemHandle", 513);
    }
    mHost.Calls().ClearAll();
    EXPECT_EQ(mHost.Calls().Count("AEGP_FreeMemHandle"), 1);
    EXPECT_EQ(mModel.LiveMemHandles(), 0);
}

}  // namespace
