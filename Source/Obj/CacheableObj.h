#pragma once

// An OBJ model read from its file once per path and kept in the compute cache
// (the host's, or the framework's own), shared by every render thread and by
// model fitting. An entry is built by the cache on whichever thread first
// asks for its path and is never modified afterwards, so any number of
// threads read its mesh at once, each through its own checked-out result.
//
// Loading never fails the request: a file that cannot be opened, read or
// parsed gives an entry with an error text (naming the file) and no mesh, and
// that entry stays cached like any other until the host drops it. Users take
// the mesh only when HasModel() is true. Only the path makes the key: a file
// changed on disk under the same path keeps its cached mesh until the host
// drops the entry.

#include "Mesh.h"

#include <PluginBase/ComputeCache/ComputeCacheBase.h>

#include <memory>
#include <string>

class CacheableObj final : public nq::CacheableBase {
public:
    // The model's file path, in the host's UTF-16.
    class Options final : public nq::CacheableOptionsBase {
    public:
        Options() = default;
        explicit Options(std::u16string path) : mPath(std::move(path)) {}

        std::u16string mPath;
    };

    static constexpr const char* kCacheId = "adobe.ae.effect.quorvane.Mirvo.objcache_v_1";

    // What nq::CacheableCreator<CacheableObj> calls.
    static std::string CacheId() { return kCacheId; }
    static std::unique_ptr<CacheableObj> Create(const Options& options);
    // The digest of the path's UTF-16 code units, two bytes each as stored
    // (little-endian here), without a terminator.
    static nq::ComputeCacheKey GenerateKey(nq::HasherBase& hasher, const Options& options);

    // Reads and parses the file; failures become the error text.
    explicit CacheableObj(const Options& options);
    ~CacheableObj() override;

    // The bytes of the mesh's three arrays; path and error text not counted.
    uint64_t GetApproxSize() const override;

    const Options& GetOptions() const noexcept { return mOptions; }
    const Mesh& GetMesh() const noexcept { return mMesh; }
    // Empty when loading succeeded; else the full text of the failure.
    const std::string& GetError() const noexcept { return mError; }
    // A mesh to draw: loaded without error and with vertices.
    bool HasModel() const noexcept { return mError.empty() && !mMesh.positions.empty(); }

private:
    Options mOptions;
    Mesh mMesh;
    std::string mError;
};
