/*
 * Reads and writes RGBA PNG files with 8- or 16-bit samples through libpng, turning its
 * longjmp-based errors into C++ exceptions. Writing converts samples into big-endian rows and
 * encodes them into a temporary file beside the target, which is flushed, fsynced and renamed over
 * the target. Reading checks the PNG signature, then either reads only the header (ReadPngSize) or
 * decodes to RGBA, expanding palette and grey images and adding opaque alpha, within a frame-size
 * limit. A PngErrorState is handed to libpng as its error pointer and shared with the caller for
 * the life of each libpng struct.
 */
#include "PngFile.h"

#include "RenderOptions.h"

#include <PluginBase/FileOpen.h>
#include <PluginBase/Misc/PngReading.h>

#include <fmt/format.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace nq::tool {

namespace {

// libpng reports errors by longjmp; the message is kept here and thrown
// once control is back in C++ frames without live objects in between. The
// library's warnings are kept too: it gives the reason for some errors (a
// chunk longer than allowed, a header beyond the limits) only as warnings
// before them.
struct PngErrorState {
    // The point that OnPngError jumps back to, set in EncodePng or DecodePng.
    std::jmp_buf jump;
    // snprintf truncates both buffers at 255 characters.
    char message[256] = {};
    char warnings[256] = {};
};

// Must not return to libpng: it copies the message and jumps back to the setjmp in EncodePng or
// DecodePng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof(state->message), "%s", message);
    std::longjmp(state->jump, 1);
}

// Appends each warning after the earlier ones, separated by "; ". Once the buffer is full, later
// warnings are cut off.
void OnPngWarning(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    const size_t used = std::strlen(state->warnings);
    std::snprintf(state->warnings + used, sizeof(state->warnings) - used, "%s%s", used ? "; " : "", message);
}

// The library's reason for a failure, with its warnings.
std::string PngFailure(const PngErrorState& state) {
    if (state.warnings[0] == '\0') {
        return state.message;
    }
    // Gives the message followed by the warnings in parentheses, or the message alone when there
    // were no warnings.
    return fmt::format("{} ({})", state.message, state.warnings);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Encodes the image into an open file; false with state.message on a
// libpng error. Only plain pointers live across the setjmp.
bool EncodePng(std::FILE* file, const RgbaImage& image, const std::vector<png_bytep>& rows, PngErrorState& state) {
    // Passes the state as the error pointer so the callbacks can find their buffers.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(state.message, sizeof(state.message), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp follows both create calls, so the jump target can destroy both structs.
    if (setjmp(state.jump) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // A failed info allocation is raised through png_error so that it takes the same cleanup path.
    if (info == nullptr) {
        png_error(png, "out of memory");
    }
    png_init_io(png, file);
    // The image is always written as non-interlaced RGBA at image.bits; the caller has already
    // checked that bits is 8 or 16.
    png_set_IHDR(png, info, image.width, image.height, image.bits, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Decoded {
    uint32_t width = 0;
    uint32_t height = 0;
    int bits = 8;
    std::vector<uint8_t> bytes;  // rows of RGBA, 16-bit samples big-endian
};

bool DecodePng(std::FILE* file, bool headerOnly, Decoded& out, PngErrorState& state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(state.message, sizeof(state.message), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Kept as a volatile raw pointer because it changes between setjmp and a possible longjmp:
    // such a local must be volatile to keep its value after the jump. A vector object would not be
    // destroyed by longjmp, so this pointer is deleted by hand on the jump path.
    std::vector<png_bytep>* volatile rows = nullptr;
    if (setjmp(state.jump) != 0) {
        delete rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (info == nullptr) {
        png_error(png, "out of memory");
    }
    png_init_io(png, file);
    // Reading the header allocates nothing by the image's size: its sides
    // are left to the caller's check, which names them; decoding is held
    // to the largest frame.
    nq::LimitPngReading(png, headerOnly ? PNG_UINT_31_MAX : uint32_t(kMaxFrameSide));
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    if (!headerOnly) {
        // Palette and low-bit grey expand to 8 bits, grey becomes RGB, and opaque alpha is added
        // only where it is missing. Only 16-bit sources stay 16-bit; for example, 2-bit grey
        // becomes 8-bit RGBA with alpha 0xFF.
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        const int depth = png_get_bit_depth(png, info);
        out.bits = depth == 16 ? 16 : 8;
        png_set_add_alpha(png, out.bits == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        // Confirms that the transforms produced exactly four samples of out.bits per pixel, the
        // layout ReadPng relies on.
        if (rowBytes != size_t(out.width) * 4u * size_t(out.bits / 8)) {
            png_error(png, "unexpected row layout");
        }
        out.bytes.resize(rowBytes * out.height);
        rows = new std::vector<png_bytep>(out.height);
        for (uint32_t y = 0; y < out.height; ++y) {
            (*rows)[y] = out.bytes.data() + rowBytes * y;
        }
        png_read_image(png, rows->data());
        png_read_end(png, nullptr);
        delete rows;
        rows = nullptr;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

Decoded Decode(const std::filesystem::path& path, bool headerOnly) {
    // The file is closed by FilePtr on every return and throw, including after a libpng failure.
    FilePtr file(nq::OpenCFile(path, "rb"));
    if (!file) {
        throw std::runtime_error(fmt::format("cannot read \"{}\": {}", path.string(), std::strerror(errno)));
    }
    png_byte signature[8] = {};
    // Checking the signature first gives a plain "not a PNG file" message. The rewind then lets
    // libpng read the file from the start, signature included.
    if (std::fread(signature, 1, sizeof(signature), file.get()) != sizeof(signature) ||
        png_sig_cmp(signature, 0, sizeof(signature)) != 0) {
        throw std::runtime_error(fmt::format("\"{}\" is not a PNG file", path.string()));
    }
    std::rewind(file.get());
    Decoded decoded;
    PngErrorState state;
    if (!DecodePng(file.get(), headerOnly, decoded, state)) {
        throw std::runtime_error(
            fmt::format("cannot read the PNG file \"{}\": {}", path.string(), PngFailure(state)));
    }
    return decoded;
}

}  // namespace

void WritePngAtomically(const std::filesystem::path& path, const RgbaImage& image) {
    // Bit depth and sample count are checked before any file is created, so a bad image leaves the
    // file system untouched.
    if (image.bits != 8 && image.bits != 16) {
        throw std::invalid_argument(fmt::format("PNG \"{}\": {} bits per sample", path.string(), image.bits));
    }
    if (image.width == 0 || image.height == 0 || image.samples.size() != size_t(image.width) * image.height * 4u) {
        throw std::invalid_argument(fmt::format("PNG \"{}\": {} samples for {} x {} pixels", path.string(),
                                                image.samples.size(), image.width, image.height));
    }
    // Rows in the file's byte order (16-bit samples big-endian).
    const size_t bytesPerSample = image.bits == 16 ? 2 : 1;
    const size_t rowBytes = size_t(image.width) * 4u * bytesPerSample;
    std::vector<uint8_t> bytes(rowBytes * image.height);
    for (size_t i = 0; i < image.samples.size(); ++i) {
        if (bytesPerSample == 2) {
            // 16-bit samples are written high byte first: 0x1234 becomes 0x12, 0x34.
            bytes[2 * i] = static_cast<uint8_t>(image.samples[i] >> 8);
            bytes[2 * i + 1] = static_cast<uint8_t>(image.samples[i] & 0xFF);
        } else {
            bytes[i] = static_cast<uint8_t>(image.samples[i]);
        }
    }
    std::vector<png_bytep> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        rows[y] = bytes.data() + rowBytes * y;
    }

    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The temporary file is hidden and sits in the target's own folder, so the rename stays within
    // one file system. mkstemp replaces the XXXXXX and opens the file.
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw std::runtime_error(
            fmt::format("cannot write \"{}\": cannot create a file in \"{}\": {}", path.string(), folder.string(),
                        std::strerror(errno)));
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        std::remove(temporary.c_str());
        throw std::runtime_error(fmt::format("cannot write \"{}\": {}", path.string(), std::strerror(error)));
    }
    PngErrorState state;
    const bool encoded = EncodePng(file, image, rows, state);
    // errno is captured right after fflush and fsync, before fclose can change it. fclose is
    // always called so the descriptor is released even when encoding failed.
    bool flushed = encoded && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    const int flushError = errno;
    flushed = (std::fclose(file) == 0) && flushed;
    if (!encoded || !flushed) {
        std::remove(temporary.c_str());
        throw std::runtime_error(fmt::format("cannot write \"{}\": {}", path.string(),
                                             encoded ? std::strerror(flushError) : PngFailure(state)));
    }
    std::error_code error;
    // mkstemp creates the file readable by its owner alone, so read access is widened to 0644. A
    // failure here is ignored through the error_code.
    std::filesystem::permissions(temporary,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 error);
    // On POSIX, rename replaces the target in one step, so readers see either the old file or the
    // complete new one, never a partial write.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        std::remove(temporary.c_str());
        throw std::runtime_error(fmt::format("cannot write \"{}\": {}", path.string(), std::strerror(renameError)));
    }
}

RgbaImage ReadPng(const std::filesystem::path& path) {
    Decoded decoded = Decode(path, false);
    RgbaImage image;
    image.width = decoded.width;
    image.height = decoded.height;
    image.bits = decoded.bits;
    const size_t count = size_t(decoded.width) * decoded.height * 4u;
    image.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Rebuilds each 16-bit sample from its big-endian byte pair; 8-bit bytes are copied as
        // they are.
        image.samples[i] = decoded.bits == 16
                               ? static_cast<uint16_t>((decoded.bytes[2 * i] << 8) | decoded.bytes[2 * i + 1])
                               : decoded.bytes[i];
    }
    return image;
}

std::pair<uint32_t, uint32_t> ReadPngSize(const std::filesystem::path& path) {
    // Reads only the header, with no limit on the sides; the caller's check names them.
    const Decoded decoded = Decode(path, true);
    return {decoded.width, decoded.height};
}

}  // namespace nq::tool
