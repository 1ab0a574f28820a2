#include "CacheableObj.h"

#include "ObjLoader.h"

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace {

// The whole file in one read, opened by its path as the system names it (the
// UTF-16 name on Windows); `name` is the path in UTF-8 for the messages. Only
// regular files are opened: a folder has no text, and a pipe or device could
// block the render thread for good.
std::string ReadModelFile(const std::filesystem::path& path, const std::string& name) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": {}", name, error.message());
    }
    if (status.type() == std::filesystem::file_type::directory) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": it is a folder", name);
    }
    if (status.type() != std::filesystem::file_type::regular) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": it is not a regular file", name);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": {}", name,
                    std::error_code(errno, std::generic_category()).message());
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to read the file. OBJ model \"{}\": its size cannot be found", name);
    }
    std::string text(static_cast<size_t>(size), '\0');
    file.read(text.data(), size);
    if (file.gcount() != size) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to read the file. OBJ model \"{}\": {} of {} bytes read", name, file.gcount(), size);
    }
    return text;
}

// Nothing but blank lines and comments.
bool IsBlankObjText(std::string_view text) {
    size_t position = 0;
    while (position < text.size()) {
        const size_t end = std::min(text.find('\n', position), text.size());
        const std::string_view line = text.substr(position, end - position);
        const size_t first = line.find_first_not_of(" \t\r\f\v");
        if (first != std::string_view::npos && line[first] != '#') {
            return false;
        }
        position = end + 1;
    }
    return true;
}

}  // namespace

std::unique_ptr<CacheableObj> CacheableObj::Create(const Options& options) {
    return std::make_unique<CacheableObj>(options);
}

nq::ComputeCacheKey CacheableObj::GenerateKey(nq::HasherBase& hasher, const Options& options) {
    auto state = hasher.CreateState();
    state->Update(options.mPath.data(), static_cast<uint32_t>(options.mPath.size() * sizeof(char16_t)));
    return nq::ComputeCacheKey::FromDigest(state->Final());
}

CacheableObj::CacheableObj(const Options& options) : mOptions(options) {
    const std::string path = nq::ToUtf8(mOptions.mPath);
    try {
        const std::string text = ReadModelFile(nq::PathFromUtf16(mOptions.mPath), path);
        Mesh mesh = LoadObj(text, path);
        // An empty file is an empty model, not a failure. A file that says
        // something yet holds no face (vertices alone, or no OBJ at all) is
        // refused with that reason.
        if (mesh.indices.empty() && !IsBlankObjText(text)) {
            NQ_THROW("The file holds no faces. OBJ model \"{}\"", path);
        }
        mMesh = std::move(mesh);
    } catch (const nq::Exception& e) {
        mError = e.what();
    }
}

CacheableObj::~CacheableObj() = default;

uint64_t CacheableObj::GetApproxSize() const {
    return mMesh.texCoords.size() * sizeof(glm::vec4) + mMesh.indices.size() * sizeof(uint32_t) +
           mMesh.positions.size() * sizeof(glm::vec4);
}
