#include "CacheableObj.h"

#include "ObjLoader.h"

#include <PluginBase/Exception.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The whole file in one read. Only regular files are opened: a folder has no
// text, and a pipe or device could block the render thread for good.
std::string ReadModelFile(const std::string& path) {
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
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to open the file. OBJ model \"{}\": {}", path,
                    std::error_code(errno, std::generic_category()).message());
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file) {
        NQ_THROW_IN("CacheableObj::CacheableObj", nq::kErrInternalStructDamaged,
                    "Failed to read the file. OBJ model \"{}\": its size cannot be found", path);
    }
    std::string text(static_cast<size_t>(size), '\0');
    file.read(text.data(), size);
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

nq::ComputeCacheKey CacheableObj::GenerateKey(nq::HasherBase& hasher, const Options& options) {
    auto state = hasher.CreateState();
    state->Update(options.mPath.data(), static_cast<uint32_t>(options.mPath.size() * sizeof(char16_t)));
    return nq::ComputeCacheKey::FromDigest(state->Final());
}

CacheableObj::CacheableObj(const Options& options) : mOptions(options) {
    const std::string path = ToUtf8(mOptions.mPath);
    try {
        Mesh mesh = LoadObj(ReadModelFile(path), path);
        // Nothing to grow wires on: an empty file, or vertices without faces.
        if (mesh.indices.empty()) {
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
