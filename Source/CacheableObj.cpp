/*
 * Loads an OBJ model named by a UTF-16 path into a mesh, and keeps any loading failure as a
 * message instead of throwing it. The constructor converts the path to UTF-8, reads the whole file
 * with ReadModelFile, parses it with LoadObj and refuses a mesh without indices. GenerateKey
 * hashes only the path. GetApproxSize sums the bytes of the mesh's three arrays.
 */
#include "CacheableObj.h"

#include "ObjLoader.h"

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The whole file in one read. Only regular files are opened: a folder has no
// text, and a pipe or device could block the render thread for good.
std::string ReadModelFile(const std::string& path) {
    // The error_code overload reports failure through `error` instead of throwing; whichever way a
    // missing path is reported, one of the checks below turns it into an nq exception.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": {}", path, error.message());
    }
    if (status.type() == std::filesystem::file_type::directory) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": it is a folder", path);
    }
    if (status.type() != std::filesystem::file_type::regular) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": it is not a regular file", path);
    }
    // Binary mode keeps newline translation from changing the byte count, so the size measured
    // below matches what is read.
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        // errno still holds the reason the open failed, for example a permission error.
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": {}", path,
                    std::error_code(errno, std::generic_category()).message());
    }
    // The size comes from seeking to the end; tellg gives -1 when that fails, which the next check
    // catches.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to read the file. OBJ model \"{}\": its size cannot be found", path);
    }
    std::string text(static_cast<size_t>(size), '\0');
    file.read(text.data(), size);
    // A short read, for example a file that shrank after its size was taken, is reported with both
    // counts.
    if (file.gcount() != size) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to read the file. OBJ model \"{}\": {} of {} bytes read", path, file.gcount(), size);
    }
    return text;
}

}  // namespace

std::unique_ptr<CacheableObj> CacheableObj::Create(const Options& options) {
    return std::make_unique<CacheableObj>(options);
}

// The key depends only on the path's UTF-16 code units, two bytes each (a 10-character path hashes
// 20 bytes), so a changed file at the same path gives the same key.
nq::ComputeCacheKey CacheableObj::GenerateKey(nq::HasherBase& hasher, const Options& options) {
    auto state = hasher.CreateState();
    state->Update(options.mPath.data(), static_cast<uint32_t>(options.mPath.size() * sizeof(char16_t)));
    return nq::ComputeCacheKey::FromDigest(state->Final());
}

// Each nq::Exception from reading, parsing or the face check is stored in mError, and mMesh then
// stays empty; other exception types still leave the constructor.
CacheableObj::CacheableObj(const Options& options) : mOptions(options) {
    const std::string path = nq::ToUtf8(mOptions.mPath);
    try {
        Mesh mesh = LoadObj(ReadModelFile(path), path);
        // Nothing to grow wires on: an empty file, or vertices without faces.
        if (mesh.indices.empty()) {
            NQ_THROW("The file holds no faces. OBJ model \"{}\"", path);
        }
        // The mesh is stored only after the face check, so a failing model never leaves a partial
        // mesh.
        mMesh = std::move(mesh);
    } catch (const nq::Exception& e) {
        mError = e.what();
    }
}

CacheableObj::~CacheableObj() = default;

// Positions and texture coordinates count as vec4 (16 bytes) and indices as 4 bytes: 300 of each
// give 300*16 + 300*4 + 300*16 = 10800.
uint64_t CacheableObj::GetApproxSize() const {
    return mMesh.texCoords.size() * sizeof(glm::vec4) + mMesh.indices.size() * sizeof(uint32_t) +
           mMesh.positions.size() * sizeof(glm::vec4);
}
