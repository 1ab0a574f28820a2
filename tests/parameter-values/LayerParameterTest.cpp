// Layer parameters as file paths through EffectMain: what the getters read
// from the chosen layer's footage, and where the setter points a parameter
// for a path (a layer already there, footage already in the project, or a
// file imported), with the user messages of layers that give no path.

#include "ParamsHostFixture.h"

#include <PluginBase/Parameters/AE/LayerParameterAE.h>
#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

namespace params4 {
namespace {

using nqtest::Contains;
using nq::test::TextPart;
using nq::test::Throws;

// Reported for a layer with no footage source, such as the null layer.
constexpr const char* kNotFootage = "Failed to get a path: the layer must be of type footage";
// Reported for footage whose path is empty, such as the solid.
constexpr const char* kNotFile = "Failed to get a path: the footage is not an imported file";

// A file on disk for the host to import; removed with the object.
class TempFile {
public:
    // The process id plus a per-process counter keep the names apart across processes running at
    // once and across objects in one run.
    explicit TempFile(const std::string& name) {
        // Static, so one counter is shared by every TempFile in the process, and atomic, so
        // concurrent construction still gets distinct numbers.
        static std::atomic<int> counter{0};
        mPath = std::filesystem::temp_directory_path() /
                ("nq-params4-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
        // The temporary stream is flushed and closed at the end of this statement, so the file
        // already exists and holds one line when the constructor returns.
        std::ofstream(mPath) << "v 0 0 0\n";
    }
    // This uses the error_code overload of remove, so a file that is already gone makes the
    // destructor report nothing and throw nothing.
    ~TempFile() {
        std::error_code error;
        std::filesystem::remove(mPath, error);
    }
    // The path is returned as UTF-16, the form SetFilePath and SetLayerParameterFromPathAE take.
    std::u16string U16() const { return mPath.u16string(); }

private:
    std::filesystem::path mPath;
};

// Adds three footage items and four layers on top of the base fixture. Each kind of layer is one
// the getters and setters must treat differently.
class LayerParameterTest : public ParamsHostTest {
protected:
    void SetUp() override {
        ParamsHostTest::SetUp();
        // model.obj has a file path. The solid has an empty path, which reads as not an imported
        // file. frames is a sequence whose path is its first file.
        mModelItem = &mModel.AddFootageItem("model.obj", u"/footage/model.obj", 100, 100);
        mSolidItem = &mModel.AddFootageItem("Dark Solid", u"", 1920, 1080);
        mFramesItem = &mModel.AddFootageItem("frames", u"/footage/frame_000.png", 1920, 1080);
        // 30 files make GetFilePaths of this layer return 30 entries, while GetFilePath still
        // gives only the first file's path.
        mFramesItem->footage->numFiles = 30;
        mModelLayer = &mModel.AddLayer(*mComp, mModelItem);
        mSolidLayer = &mModel.AddLayer(*mComp, mSolidItem);
        // No source item: a layer that is not footage at all.
        mNullLayer = &mModel.AddLayer(*mComp, nullptr, "Null 1");
        mFramesLayer = &mModel.AddLayer(*mComp, mFramesItem);
    }

    // Counts the composition's layers directly in the model, so a layer the setter adds shows up
    // as one more.
    size_t LayerCount() const { return mComp->comp->layers.size(); }

    // Runs a setter body inside a user change of the effect.
    void Set(const std::function<void(nq::ParameterValueSetterAE&)>& body) {
        // Frame 0 of a user change. An ASSERT failing in this helper ends only the helper; the
        // test carries on.
        const auto result = Run(PF_Cmd_USER_CHANGED_PARAM, 0, [&](PF_ParamDef** params) {
            nq::ParameterValueSetterAE setter(*mManager, mComposition, params);
            body(setter);
        });
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    }

    // These pointers point into mModel, which owns the items and layers. They are set in SetUp and
    // read by every test.
    nq::host::ProjectItem* mModelItem = nullptr;
    nq::host::ProjectItem* mSolidItem = nullptr;
    nq::host::ProjectItem* mFramesItem = nullptr;
    nq::host::ProjectLayer* mModelLayer = nullptr;
    nq::host::ProjectLayer* mSolidLayer = nullptr;
    nq::host::ProjectLayer* mNullLayer = nullptr;
    nq::host::ProjectLayer* mFramesLayer = nullptr;
};

TEST_F(LayerParameterTest, PathsOfTheChosenLayer) {
    const struct {
        const char* name;
        nq::host::ProjectLayer* layer;  // null: no layer chosen
        // True for any chosen layer, even one that gives no path. It is false only when no layer
        // is chosen.
        bool hasClip;
        std::u16string path;
        // 0 whenever there is no path, 1 for a single file and numFiles for a sequence.
        size_t fileCount;
        std::string message;  // shown when the path is read reporting
    } cases[] = {
        {"no layer", nullptr, false, u"", 0, ""},
        {"file footage", mModelLayer, true, u"/footage/model.obj", 1, ""},
        {"image sequence", mFramesLayer, true, u"/footage/frame_000.png", 30, ""},
        {"solid", mSolidLayer, true, u"", 0, kNotFile},
        {"null layer", mNullLayer, true, u"", 0, kNotFootage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both host parameters point at the same layer; id 0 means no layer is chosen.
        SetStreamLayer(kModelHost, c.layer ? c.layer->id : 0);
        SetStreamLayer(kTextureHost, c.layer ? c.layer->id : 0);

        // Read quietly: no message whatever the layer.
        auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
            nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
            EXPECT_EQ(getter.HasClip(kModel), c.hasClip);
            // false asks for no report: a layer without a path gives an empty string and leaves no
            // user message.
            EXPECT_EQ(getter.GetFilePath(kModel, false), c.path);
            EXPECT_EQ(getter.GetFilePaths(kModel, false).size(), c.fileCount);
            // The temporal getter asks the same layer at any time.
            nq::ParameterTemporalValueGetterAE temporal(*mManager, mComposition);
            // Borrows the temporal getter by pointer and asks it at frame 50 of scale 25, a time
            // other than the command's frame 0.
            nq::ParameterCurrentValueGetterFromTemporal later(*mManager, mComposition, &temporal,
                                                             nq::Time{50, 1, 25});
            EXPECT_EQ(later.HasClip(kModel), c.hasClip);
            EXPECT_EQ(later.GetFilePath(kModel, false), c.path);
            EXPECT_EQ(later.GetFilePaths(kModel, false).size(), c.fileCount);
        });
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        // The quiet reads must have left no message, even for the solid and the null layer.
        EXPECT_EQ(result.message, "");

        // Reporting: the path, the list and the clip path each leave the
        // message of a layer without a file.
        const std::vector<std::function<void(nq::ParameterCurrentValueGetter&)>> reads = {
            [&](nq::ParameterCurrentValueGetter& getter) { EXPECT_EQ(getter.GetFilePath(kModel, true), c.path); },
            [&](nq::ParameterCurrentValueGetter& getter) {
                // With reporting on, a sequence still lists all its files, and a layer without a
                // file yields an empty list.
                EXPECT_EQ(getter.GetFilePaths(kModel, true).size(), c.fileCount);
            },
            [&](nq::ParameterCurrentValueGetter& getter) { EXPECT_EQ(getter.GetClipPath(kTexture), c.path); },
        };
        // Each read gets its own command, so a message left by one read cannot be mistaken for one
        // left by another.
        for (const auto& read : reads) {
            result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
                nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
                read(getter);
            });
            ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
            // Empty for no layer and for file footage; kNotFile for the solid and kNotFootage for
            // the null layer.
            EXPECT_EQ(result.message, c.message);
        }
    }
}

// Position 0 is read from the effect's own layer, so it needs no stream to be set first.
TEST_F(LayerParameterTest, SourceClipIsTheEffectsOwnLayer) {
    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
        nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
        EXPECT_TRUE(getter.HasClip(kSource));
        EXPECT_EQ(getter.GetClipPath(kSource), u"/footage/source.png");
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
}

TEST_F(LayerParameterTest, ReadingAPathOfAnotherControlFails) {
    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
        nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
        // Throws catches each exception inside the body, which is why the command itself still
        // ends with PF_Err_NONE below.
        EXPECT_TRUE(Throws([&] { getter.GetFilePath(kWidth, false); }, TextPart("nq::ParameterCurrentValueGetterAE::DoGetFilePath() with message \"Unsupported control "
                             "type")));
        // A Gradient is not a layer control, so HasClip refuses it just as GetFilePath refuses the
        // Ramp.
        EXPECT_TRUE(Throws([&] { getter.HasClip(kColors); }, TextPart("nq::ParameterCurrentValueGetterAE::DoHasClip() with message \"Unsupported control type")));
        // Other Ramp is skipped for AE, so the lookup fails before any control type is checked.
        EXPECT_TRUE(Throws([&] { getter.HasClip(kSkippedRamp); }, TextPart("with message \"Parameter \"Other Ramp\" has no host parameter on this host\"")));
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
}

// The path matches a layer already in the composition: the stream points at that layer, no layer
// is added and nothing is imported.
TEST_F(LayerParameterTest, SetFilePathChoosesALayerOfTheComposition) {
    const size_t layers = LayerCount();
    Set([&](nq::ParameterValueSetterAE& setter) { setter.SetFilePath(kModel, u"/footage/model.obj"); });
    EXPECT_EQ(StreamLayer(kModelHost), mModelLayer->id);
    EXPECT_EQ(LayerCount(), layers);
    EXPECT_EQ(mHost.Calls().Count("AEGP_NewFootage"), 0);

    // The path the parameter already shows changes nothing.
    const int64_t writes = mHost.Calls().Count("AEGP_SetStreamValue");
    Set([&](nq::ParameterValueSetterAE& setter) { setter.SetFilePath(kModel, u"/footage/model.obj"); });
    EXPECT_EQ(mHost.Calls().Count("AEGP_SetStreamValue"), writes);
    EXPECT_EQ(StreamLayer(kModelHost), mModelLayer->id);

    // A path is compared exactly.
    Set([&](nq::ParameterValueSetterAE& setter) { setter.SetFilePath(kModel, u"/footage/frame_000.png"); });
    // The sequence layer matches because its path is its first file's path.
    EXPECT_EQ(StreamLayer(kModelHost), mFramesLayer->id);
}

TEST_F(LayerParameterTest, EmptyPathAndResetChooseNoLayer) {
    const struct {
        const char* name;
        nq::host::ProjectLayer* before;
        std::function<void(nq::ParameterValueSetterAE&)> set;
        // Whether exactly one stream write is expected. When no layer was chosen beforehand,
        // setting none writes nothing.
        bool writes;
    } cases[] = {
        {"empty path", mModelLayer, [](nq::ParameterValueSetterAE& s) { s.SetFilePath(kModel, u""); }, true},
        // A solid reads as an empty path too, yet no path means no layer.
        {"empty path on a solid", mSolidLayer, [](nq::ParameterValueSetterAE& s) { s.SetFilePath(kModel, u""); },
         true},
        {"empty path, no layer", nullptr, [](nq::ParameterValueSetterAE& s) { s.SetFilePath(kModel, u""); }, false},
        {"reset", mModelLayer, [](nq::ParameterValueSetterAE& s) { s.ResetFilePath(kModel); }, true},
        {"reset, no layer", nullptr, [](nq::ParameterValueSetterAE& s) { s.ResetFilePath(kModel); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStreamLayer(kModelHost, c.before ? c.before->id : 0);
        const int64_t writes = mHost.Calls().Count("AEGP_SetStreamValue");
        Set(c.set);
        // Every case ends with no layer chosen, including the solid, whose path already read as
        // empty.
        EXPECT_EQ(StreamLayer(kModelHost), 0);
        // The difference is exactly 1 or 0, so one call never writes the stream twice.
        EXPECT_EQ(mHost.Calls().Count("AEGP_SetStreamValue") - writes, c.writes ? 1 : 0);
    }
}

TEST_F(LayerParameterTest, FootageOfTheProjectBecomesALayerBelowTheEffect) {
    nq::host::ProjectItem& other = mModel.AddFootageItem("other.obj", u"/footage/other.obj", 10, 10);
    // The effect's layer below others: the new layer lands right under it.
    std::rotate(mComp->comp->layers.begin(), mComp->comp->layers.begin() + 1, mComp->comp->layers.begin() + 3);
    // rotate turns layers 0, 1, 2 into 1, 2, 0, so the layer that was first moves to third place.
    // The index is read after the move.
    const A_long effectIndex = nq::host::ProjectModel::IndexOf(*mLayer);
    ASSERT_GT(effectIndex, 0);
    const size_t layers = LayerCount();

    Set([&](nq::ParameterValueSetterAE& setter) { setter.SetFilePath(kModel, u"/footage/other.obj"); });

    ASSERT_EQ(LayerCount(), layers + 1);
    // The new layer sits directly under the effect's layer, at the effect's index plus one.
    const nq::host::ProjectLayer& added = *mComp->comp->layers[static_cast<size_t>(effectIndex) + 1];
    EXPECT_EQ(added.source, &other);
    // The effect's layer keeps its index, so the new layer was inserted below it and not above.
    EXPECT_EQ(nq::host::ProjectModel::IndexOf(*mLayer), effectIndex);
    // The added layer has its video switch off.
    EXPECT_EQ(added.flags & AEGP_LayerFlag_VIDEO_ACTIVE, 0);
    EXPECT_EQ(StreamLayer(kModelHost), added.id);
    // The footage was already in the project, so it is reused and not imported again.
    EXPECT_EQ(mHost.Calls().Count("AEGP_NewFootage"), 0);
}

TEST_F(LayerParameterTest, UnknownFileIsImportedIntoTheRootFolder) {
    const TempFile file("import.obj");
    // The item count is taken before the import, so exactly one new item is expected afterwards.
    const size_t items = mModel.Items().size();
    Set([&](nq::ParameterValueSetterAE& setter) { setter.SetFilePath(kModel, file.U16()); });

    ASSERT_EQ(mModel.Items().size(), items + 1);
    // The import is expected to be the last item added to the project.
    const nq::host::ProjectItem* imported = mModel.Items().back();
    ASSERT_TRUE(imported->footage);
    EXPECT_EQ(imported->footage->path, file.U16());
    // The plug-in names no import folder: the footage goes to the root.
    EXPECT_EQ(imported->parent, &mModel.Root());
    // As with project footage, the layer for the imported file goes directly under the effect's
    // layer.
    const nq::host::ProjectLayer& added = *mComp->comp->layers[static_cast<size_t>(
        nq::host::ProjectModel::IndexOf(*mLayer)) + 1];
    EXPECT_EQ(added.source, imported);
    EXPECT_EQ(StreamLayer(kModelHost), added.id);

    // A second time the footage is in the composition already.
    Set([&](nq::ParameterValueSetterAE& setter) { setter.SetFilePath(kModel, file.U16()); });
    // No second item is added, and AEGP_NewFootage has still been called only once, for the first
    // import.
    EXPECT_EQ(mModel.Items().size(), items + 1);
    EXPECT_EQ(mHost.Calls().Count("AEGP_NewFootage"), 1);
}

// Two decoys share the name: a folder that is not at the root, and a root item that is not a
// folder. Neither may receive the imports.
TEST_F(LayerParameterTest, ImportsGoToTheNamedRootFolder) {
    nq::host::ProjectItem& nested = mModel.AddFolder("Nested");
    mModel.AddFolder("Imported", &nested);                       // not at the root
    mModel.AddFootageItem("Imported", u"/footage/imported", 1, 1);  // not a folder
    const TempFile first("first.obj");
    const TempFile second("second.obj");

    const auto result = Run(PF_Cmd_USER_CHANGED_PARAM, 0, [&](PF_ParamDef**) {
        // Called directly with a folder name rather than through the setter. Both imports run in
        // one command.
        nq::SetLayerParameterFromPathAE(kModelHost, first.U16(), "Imported");
        nq::SetLayerParameterFromPathAE(kModelHost, second.U16(), "Imported");
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;

    const nq::host::ProjectItem* folder = nullptr;
    int folders = 0;
    for (const nq::host::ProjectItem* item : mModel.Items()) {
        // Only folders named Imported whose parent is the root count. Exactly one means the second
        // import reused the folder the first one made and touched neither decoy.
        if (item->type == AEGP_ItemType_FOLDER && item->name == "Imported" && item->parent == &mModel.Root()) {
            folder = item;
            ++folders;
        }
    }
    ASSERT_EQ(folders, 1);
    int inFolder = 0;
    for (const nq::host::ProjectItem* item : mModel.Items()) {
        inFolder += item->parent == folder ? 1 : 0;
    }
    // Both imported files, and nothing else, have the folder as their parent.
    EXPECT_EQ(inFolder, 2);
}

TEST_F(LayerParameterTest, FailedImportKeepsTheParameterAndNamesTheCall) {
    SetStreamLayer(kModelHost, mModelLayer->id);
    const auto result = Run(PF_Cmd_USER_CHANGED_PARAM, 0, [&](PF_ParamDef** params) {
        nq::ParameterValueSetterAE setter(*mManager, mComposition, params);
        // The file does not exist, so the import through AEGP_NewFootage fails.
        setter.SetFilePath(kModel, u"/no/such/file.obj");
    });
    EXPECT_NE(result.err, PF_Err_NONE);
    EXPECT_TRUE(Contains(result.message, "Failed to call mSuites.FootageSuite5()->AEGP_NewFootage("))
        << result.message;
    // After the failed import the stream still holds the layer it had before the call.
    EXPECT_EQ(StreamLayer(kModelHost), mModelLayer->id);
}

}  // namespace
}  // namespace params4
