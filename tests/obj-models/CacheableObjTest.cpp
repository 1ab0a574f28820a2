// The OBJ model's compute-cache entry over real files: what a good, a missing
// and a broken file give, its key, its size, and the framework's own cache
// keeping one entry per path.

#include "CacheableObj.h"

#include <PluginBase/ComputeCache/ComputeCache.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ObjTestFiles.h"

namespace {

using testing::HasSubstr;

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

CacheableObj::Options OptionsFor(const std::filesystem::path& path) {
    return CacheableObj::Options(Wide(path.string()));
}

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 1\nf 1/1 2/1 3/1\n";

TEST(CacheableObjTest, AGoodFileGivesItsMeshAndSize) {
    const CacheableObj entry(OptionsFor(objtest::ModelPath("spot.obj")));
    ASSERT_EQ(entry.GetError(), "");
    ASSERT_TRUE(entry.HasModel());
    EXPECT_EQ(entry.GetMesh().indices.size(), 3u * 5856u);
    EXPECT_EQ(entry.GetOptions().mPath, Wide(objtest::ModelPath("spot.obj").string()));
    const Mesh& mesh = entry.GetMesh();
    EXPECT_EQ(entry.GetApproxSize(), 16 * mesh.texCoords.size() + 4 * mesh.indices.size() + 16 * mesh.positions.size());
}

// Every file that gives no model says why, naming the file; the entry is
// still made (and so cached), without a mesh.
TEST(CacheableObjTest, FilesWithoutAModelGiveAnErrorNamingTheFile) {
    const std::filesystem::path folder = objtest::ScratchFolder();
    struct Case {
        std::string name;
        std::string contents;  // written unless empty and not a file case
        std::string reason;
    };
    objtest::WriteFile(folder / "points.obj", "v 0 0 0\nv 1 0 0\n");
    objtest::WriteFile(folder / "nan.obj", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n");
    objtest::WriteFile(folder / "index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n");
    objtest::WriteFile(folder / "zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n");
    objtest::WriteFile(folder / "binary.obj", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\0\0v", 17));
    const std::string spot = objtest::ReadFile(objtest::ModelPath("spot.obj"));
    objtest::WriteFile(folder / "truncated.obj", spot.substr(0, spot.find("\nf ") + 9));
    std::filesystem::create_directory(folder / "folder.obj");
    ASSERT_EQ(mkfifo((folder / "pipe.obj").c_str(), 0600), 0);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.obj", "Failed to open the file. OBJ model \"{}\": No such file or directory"},
        {"folder.obj", "Failed to open the file. OBJ model \"{}\": it is a folder"},
        {"pipe.obj", "Failed to open the file. OBJ model \"{}\": it is not a regular file"},
        {"points.obj", "The file holds no faces. OBJ model \"{}\""},
        {"binary.obj", "The file holds no faces. OBJ model \"{}\""},
        {"nan.obj", "Invalid coordinate in OBJ: \"nan\" is not a finite number (OBJ model \"{}\", line 2)"},
        {"index.obj", "Invalid vertex index in OBJ. A face refers to vertex 4 of a file with 3 vertices "
                      "(OBJ model \"{}\", line 4)"},
        {"zero.obj", "TinyObjReader: Failed parse `f' line(e.g. zero value for face index. line 4.) (OBJ model \"{}\")"},
        {"truncated.obj", "Only triangular faces are supported. The face has 1 corners (OBJ model \"{}\", line 6156)"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        const CacheableObj entry(OptionsFor(folder / name));
        EXPECT_THAT(entry.GetError(), HasSubstr(fmt::format(fmt::runtime(reason), path)));
        EXPECT_THAT(entry.GetError(), HasSubstr("Throw in function")) << "the full text of the failure";
        EXPECT_FALSE(entry.HasModel());
        EXPECT_TRUE(entry.GetMesh().positions.empty() && entry.GetMesh().indices.empty() &&
                    entry.GetMesh().texCoords.empty());
        EXPECT_EQ(entry.GetApproxSize(), 0u);
    }
}

// A file with nothing in it (no bytes, blank lines, comments) is an empty
// model and no failure: users then see no model, and the frame is cleared.
TEST(CacheableObjTest, AnEmptyFileIsAnEmptyModelWithoutError) {
    const std::filesystem::path folder = objtest::ScratchFolder();
    const std::pair<std::string, std::string> cases[] = {
        {"nothing.obj", ""},
        {"blank.obj", "\n  \r\n\t\n"},
        {"comments.obj", "# exported by hand\n   # nothing yet\n"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        objtest::WriteFile(folder / name, contents);
        const CacheableObj entry(OptionsFor(folder / name));
        EXPECT_EQ(entry.GetError(), "");
        EXPECT_FALSE(entry.HasModel());
        EXPECT_TRUE(entry.GetMesh().positions.empty() && entry.GetMesh().indices.empty() &&
                    entry.GetMesh().texCoords.empty());
        EXPECT_EQ(entry.GetApproxSize(), 0u);
    }
}

TEST(CacheableObjTest, AFileThatCannotBeReadSaysSo) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root: file permissions do not keep a file from being read";
    }
    const std::filesystem::path path = objtest::ScratchFolder() / "locked.obj";
    objtest::WriteFile(path, kTriangle);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const CacheableObj entry(OptionsFor(path));
    EXPECT_THAT(entry.GetError(),
                HasSubstr(fmt::format("Failed to open the file. OBJ model \"{}\": Permission denied", path.string())));
}

// The key is the digest of the path's UTF-16 code units, two bytes each,
// low byte first, no terminator: worked out here byte by byte.
TEST(CacheableObjTest, TheKeyIsTheDigestOfThePathsUtf16Units) {
    nq::Hasher hasher;
    for (const std::u16string& path : {std::u16string(u"C:\\models\\spot.obj"), std::u16string(u"m\u00f6del\u2713.obj"),
                                       std::u16string(u"\U0001F42E.obj"), std::u16string()}) {
        std::string bytes;
        for (char16_t unit : path) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        auto state = hasher.CreateState();
        state->Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(CacheableObj::GenerateKey(hasher, CacheableObj::Options(path)),
                  nq::ComputeCacheKey::FromDigest(state->Final()));
    }
    const auto key = [&](const char16_t* path) { return CacheableObj::GenerateKey(hasher, CacheableObj::Options(path)); };
    EXPECT_EQ(key(u"a.obj"), key(u"a.obj"));
    EXPECT_NE(key(u"a.obj"), key(u"A.obj"));
    EXPECT_NE(key(u"a.obj"), key(u"a.obj "));
}

TEST(CacheableObjTest, TheCacheKeepsOneEntryPerPath) {
    const std::filesystem::path folder = objtest::ScratchFolder();
    const std::filesystem::path model = folder / "model.obj";
    const std::filesystem::path broken = folder / "broken.obj";
    objtest::WriteFile(model, kTriangle);
    objtest::WriteFile(broken, "v 0 0 0\nf 1 2\n");

    nq::ComputeCache cache(nq::HasherPtr(new nq::Hasher()));
    cache.Register<CacheableObj>();
    auto first = cache.ComputeIfNeededAndCheckout<CacheableObj>(OptionsFor(model));
    ASSERT_TRUE(first->HasModel());
    EXPECT_EQ(first->GetMesh().indices.size(), 3u);

    // The same path again is the same entry, not read again: the file grown
    // on disk meanwhile does not show.
    objtest::WriteFile(model, kTriangle + "v 1 1 0\nf 2 4 3\n");
    {
        auto again = cache.ComputeIfNeededAndCheckout<CacheableObj>(OptionsFor(model));
        EXPECT_EQ(again.Get(), first.Get());
        EXPECT_EQ(again->GetMesh().indices.size(), 3u);
    }

    // Another path is another entry; a failing one leaves the loaded model
    // as it was, and is itself kept with its error.
    auto failed = cache.ComputeIfNeededAndCheckout<CacheableObj>(OptionsFor(broken));
    EXPECT_NE(failed.Get(), first.Get());
    EXPECT_THAT(failed->GetError(), HasSubstr("Only triangular faces are supported"));
    objtest::WriteFile(broken, kTriangle);
    EXPECT_EQ(cache.ComputeIfNeededAndCheckout<CacheableObj>(OptionsFor(broken)).Get(), failed.Get());
    EXPECT_TRUE(first->HasModel());
    EXPECT_EQ(cache.ComputeIfNeededAndCheckout<CacheableObj>(OptionsFor(model)).Get(), first.Get());

    // Under the class id the effect asks for.
    const nq::ComputeCacheResultBase byId =
        cache.DoComputeIfNeededAndCheckout("adobe.ae.effect.quorvane.Mirvo.objcache_v_1", OptionsFor(model));
    EXPECT_EQ(byId.GetValue(), first.Get());
}

// Render threads ask for models at once: each gets a whole, immutable entry,
// one per path, whichever thread built it.
TEST(CacheableObjTest, ThreadsAskingAtOnceShareOneEntryPerPath) {
    nq::ComputeCache cache(nq::HasherPtr(new nq::Hasher()));
    cache.Register<CacheableObj>();
    const std::vector<std::pair<std::string, size_t>> models = {
        {"spot.obj", 5856}, {"teapot.obj", 6320}, {"house.obj", 14}, {"flat-cross.obj", 12}};
    std::vector<std::vector<const CacheableObj*>> seen(8, std::vector<const CacheableObj*>(models.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < models.size(); ++k) {
                const size_t m = (k + t) % models.size();
                auto entry = cache.ComputeIfNeededAndCheckout<CacheableObj>(OptionsFor(objtest::ModelPath(models[m].first)));
                EXPECT_TRUE(entry->HasModel()) << entry->GetError();
                EXPECT_EQ(entry->GetMesh().indices.size(), 3 * models[m].second);
                seen[t][m] = entry.Get();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t t = 1; t < seen.size(); ++t) {
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    }
}

}  // namespace
