// Writes the seeds of fuzz/corpus from the project's own writers, so the
// corpus can be made again when a format changes:
//
//   build-sanitize/fuzz/fuzz-make-seeds fuzz/corpus
//
// The settings files, the dialog texts and the malformed description seeds
// are written by hand and kept as they are; the seeds nested one level past
// the JSON reader's limit (and at it) are written here.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <jpeglib.h>
#include <png.h>

#include <PluginBase/JsonText.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Ramp.h>

#include "CustomValues.h"
#include "FuzzParameters.h"
#include "HostilePng.h"
#include "NestedJson.h"

namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders first, so a seed can be written into a corpus subfolder that
// does not exist yet; an existing file is truncated and replaced.
void Write(const fs::path& path, const void* bytes, size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) { Write(path, bytes.data(), bytes.size()); }

void AppendText(nq::PluginState& state, nq::PluginStatePartType type, const std::string& text) {
    // The writer lives only for this call, so the part is closed before the caller starts another
    // one.
    nq::PluginState::PartWriter part(state, type);
    part.Append(text.data(), text.size());
}

// Builds a render-state blob with the global transform, MSAA and camera flags always set; with
// parts, it also adds one lights, packed-parameter, pre-draw, draw and binary-draw part, in that
// order.
std::vector<std::byte> RenderState(bool withParts) {
    nq::PluginState state;
    state.SetGlobalTransform(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)));
    state.SetMSAA(true);
    state.SetNeedCamera(true);
    // The lights flag follows withParts, so the header-only blob does not ask for lights it lacks.
    state.SetNeedLights(withParts);
    if (withParts) {
        {
            // Each part writer sits in its own block, so it is destroyed before the next part's
            // writer is made.
            nq::PluginState::PartWriter part(state, nq::PluginStatePartType::Lights);
            nq::LightInfo light;
            light.mColor = glm::vec4(1.0f, 0.5f, 0.25f, 1.0f);
            light.mPosition = glm::vec4(0.0f, 10.0f, 0.0f, 1.0f);
            light.mIntensity = 1.0f;
            part.Append(&light, sizeof(light));
        }
        {
            // A directory of one struct "Params" of 8 bytes.
            nq::PluginState::PartWriter part(state, nq::PluginStatePartType::PackedParameters);
            const char name[] = "Params";
            // The name is appended after these 40 bytes, the 2 padding bytes bring the values to
            // byte 48, and the values take 8 bytes; those are the numbers the directory holds.
            const uint64_t directory[5] = {1, 40, 6, 48, 8};
            part.Append(directory, sizeof(directory));
            part.Append(name, 6);
            const uint8_t padding[2] = {};
            part.Append(padding, 2);
            const float values[2] = {0.25f, 4.0f};
            part.Append(values, sizeof(values));
        }
        AppendText(state, nq::PluginStatePartType::PreDraw, R"({"seed":1,"count":100})");
        AppendText(state, nq::PluginStatePartType::Draw, R"({"tiles":[[0,0,64,64]],"quality":"high"})");
        {
            nq::PluginState::PartWriter part(state, nq::PluginStatePartType::DrawBinary);
            const uint32_t words[4] = {1, 2, 3, 4};
            part.Append(words, sizeof(words));
        }
    }
    // Copies the bytes out of the state, so the result outlives the local PluginState.
    return {state.GetData(), state.GetData() + state.GetSize()};
}

void WriteText(const fs::path& path, uint8_t selector, const std::string& text) {
    // The first byte is the selector of the custom kind; the JSON text follows it.
    std::string bytes(1, static_cast<char>(selector));
    bytes += text;
    Write(path, bytes.data(), bytes.size());
}

// A value of each custom type with more than its default keys.
void WriteCustomSeeds(const fs::path& corpus) {
    using nqfuzz::CustomKind;
    nq::Gradient gradient(0, glm::vec3(0.0f), glm::vec3(1.0f, 0.5f, 0.25f));
    // Adds a key at 0.5 with the same value as the first key, so the gradient has more keys than a
    // default one.
    gradient.GetKeys()[0.5f] = gradient.GetKeys().begin()->second;
    nq::GradientColorSpace colorSpace(1, glm::vec3(0.2f, 0.4f, 0.6f), glm::vec3(1.0f));
    nq::VectorPath2DData path;
    nq::VectorPath2DData::Path closed;
    closed.open = false;
    for (int i = 0; i < 3; ++i) {
        nq::VectorPath2DVertex vertex;
        // The three vertices sit at (0,0), (10,5) and (20,0), with the same tangents on each.
        vertex.pos = glm::vec2(10.0f * i, 5.0f * (i % 2));
        vertex.tanIn = glm::vec2(-1.0f, 0.0f);
        vertex.tanOut = glm::vec2(1.0f, 0.5f);
        closed.vertices.push_back(vertex);
    }
    path.GetPaths().push_back(closed);
    // An empty path follows the closed one, so the seed also covers a path with no vertices.
    path.GetPaths().push_back({});
    nq::Ramp ramp(0, 0.0f, 1.0f);
    ramp.GetKeys()[0.5f] = 0.25f;
    const std::pair<CustomKind, const nq::CustomBase*> values[] = {
        {CustomKind::Ramp, &ramp},
        {CustomKind::Gradient, &gradient},
        {CustomKind::GradientColorSpace, &colorSpace},
        {CustomKind::VectorPath2D, &path},
    };
    for (const auto& [kind, value] : values) {
        const auto selector = static_cast<uint8_t>(kind);
        WriteText(corpus / "custom-json" / (value->TypeName() + ".json"), selector, value->ToJSON());
        // A ramp gets no JSON seed in custom-flat; its flat seeds are the binary records that main
        // writes.
        if (kind != CustomKind::Ramp) {
            WriteText(corpus / "custom-flat" / (value->TypeName() + ".json"), selector, value->ToJSON());
        }
    }
}

void WriteParameterSeeds(const fs::path& corpus) {
    const nlohmann::json document = nlohmann::json::parse(nqfuzz::kDescription);
    // The built-in description is parsed and dumped again with one-space indentation, so the seed
    // is the same document the manager loads below.
    const std::string description = document.dump(1);
    Write(corpus / "parameter-description" / "every-type.json", description.data(), description.size());
    auto manager = nqfuzz::MakeManager();
    manager->LoadDescriptions(nq::HostEditor::AE, nqfuzz::ParametersOf(document));
    const std::string values = manager->GetValuesJSON(manager->GetDefaultValueGetter(), -1).dump();
    Write(corpus / "values-json" / "defaults.json", values.data(), values.size());
}

using nq::test::Nested;

void WriteString(const fs::path& path, const std::string& text) { Write(path, text.data(), text.size()); }

// Documents nested one level deeper than nq::kMaxJsonDepth for every reader
// of JSON text, in arrays and in objects, and some at the limit: a few
// kilobytes each, within the targets' -max_len.
void WriteDeepSeeds(const fs::path& corpus) {
    const size_t limit = nq::kMaxJsonDepth;

    // The outer object is one level, so Nested(limit) inside it gives the same limit + 1 depth as
    // the bare deep-objects seed.
    WriteString(corpus / "settings-file" / "deep-arrays.json", "{\"a\": " + Nested(limit, "[", "]") + "}");
    WriteString(corpus / "settings-file" / "deep-objects.json", Nested(limit + 1, "{\"a\":", "}", "1"));
    WriteString(corpus / "settings-file" / "at-the-limit.json", "{\"a\": " + Nested(limit - 1, "[", "]") + "}");

    // The array and the entry are two levels of a values document.
    const auto entry = [](int id, const std::string& value) {
        return "[{\"id\": " + std::to_string(id) + ", \"value\": " + value + "}]";
    };
    // The entry adds two levels, so limit - 1 inside it gives limit + 1 in all; the at-the-limit
    // seed uses limit - 2 and so reaches exactly limit.
    WriteString(corpus / "values-json" / "deep-value.json", entry(8, Nested(limit - 1, "[", "]")));
    WriteString(corpus / "values-json" / "deep-object-value.json", entry(9, Nested(limit - 1, "{\"a\":", "}", "1")));
    WriteString(corpus / "values-json" / "value-at-the-limit.json", entry(9, Nested(limit - 2, "[", "]")));

    using nqfuzz::CustomKind;
    // Each text wraps the nested value in one object, so Nested(limit) again gives limit + 1
    // levels.
    const std::pair<CustomKind, std::string> customs[] = {
        {CustomKind::Ramp, "{\"keys\":" + Nested(limit, "[", "]") + ",\"type\":0,\"interpolation\":0}"},
        {CustomKind::Gradient, "{\"interactInfo\":" + Nested(limit, "[", "]") + ",\"keys\":[]}"},
        {CustomKind::GradientColorSpace, "{\"interactInfo\":" + Nested(limit, "{\"a\":", "}", "1") + ",\"keys\":[]}"},
        {CustomKind::VectorPath2D, "{\"paths\":" + Nested(limit, "[", "]") + "}"},
    };
    for (const auto& [kind, text] : customs) {
        // The file name uses the type name of a fresh value of that kind, matching the names of
        // the other custom-json seeds.
        WriteText(corpus / "custom-json" / ("deep-" + nqfuzz::MakeCustomValue(kind)->TypeName() + ".json"),
                  static_cast<uint8_t>(kind), text);
    }
    // With the object wrapper, limit - 1 reaches exactly the limit, and the single key gives the
    // gradient a non-empty key list.
    WriteText(corpus / "custom-json" / "Gradient-selection-at-the-limit.json", static_cast<uint8_t>(CustomKind::Gradient),
              "{\"interactInfo\":" + Nested(limit - 1, "[", "]") + ",\"keys\":[[0.5,{\"color\":[1,0,0],\"type\":0}]]}");

    WriteString(corpus / "parameter-description" / "deep-parameters.json",
                "{\"parameters\": " + Nested(limit, "[", "]") + "}");

    // This blob holds only the two text parts, each nested limit + 1 levels with no wrapper.
    nq::PluginState state;
    AppendText(state, nq::PluginStatePartType::PreDraw, Nested(limit + 1, "[", "]"));
    AppendText(state, nq::PluginStatePartType::Draw, Nested(limit + 1, "{\"a\":", "}", "1"));
    Write(corpus / "render-state" / "deep-parts.bin", state.GetData(), state.GetSize());

    // The values file's text, then the arguments, each after a NUL; the
    // table's custom parameter is "Gradient" (id 17).
    const std::string values = "[{\"id\": 17, \"value\": " + Nested(limit - 1, "[", "]") + "}]";
    // The length is given explicitly because the literal holds NUL bytes; the const char*
    // constructor would stop at the first one. Counting 1 + 8 + 1 + 11 gives 21.
    WriteString(corpus / "render-command-line" / "deep-values", values + std::string("\0--values\0values.json", 21));
    // Here the values text before the first NUL is empty; 1 + 5 + 1 + 9 gives 16 bytes before the
    // nested value.
    WriteString(corpus / "render-command-line" / "deep-set",
                std::string("\0--set\0Gradient=", 16) + Nested(limit + 1, "[", "]"));
    // 1e400 is beyond the range of a double, which is what the overflow seed exercises.
    WriteString(corpus / "render-command-line" / "overflow-set", std::string("\0--set\0Level=1e400", 18));
}

std::vector<uint8_t> RampRecord(int type, int interpolation, const std::vector<std::pair<float, float>>& keys) {
    // The starting range is replaced below; the default keys are cleared first, so an empty key
    // list gives a ramp with no keys at all. Keys are stored by x, so a repeated x keeps only its
    // last y.
    nq::Ramp ramp(type, 0.0f, 1.0f);
    ramp.SetInterpolation(interpolation);
    ramp.GetKeys().clear();
    for (const auto& [x, y] : keys) {
        ramp.GetKeys()[x] = y;
    }
    // ToBin with a null buffer is used here for its size; the second call writes into the byte
    // after the selector.
    std::vector<uint8_t> bytes(1 + ramp.ToBin(nullptr));
    bytes[0] = 0;  // the custom-flat selector of a ramp
    ramp.ToBin(bytes.data() + 1);
    return bytes;
}

// RGBA pixels of a small gradient.
std::vector<uint8_t> Pixels(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // For width 8 and x = 7, red is 7 * 255 / 8 = 223 and alpha is 255 - 112 = 143.
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = 128;
            p[3] = static_cast<uint8_t>(255 - x * 16);
        }
    }
    return pixels;
}

void WritePNG(const fs::path& path, int width, int height, int colorType, int bitDepth, bool interlaced) {
    fs::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Interlacing chooses Adam7 or none; compression and filter use libpng's defaults.
    png_set_IHDR(png, info, width, height, bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Only the palette image gets the four-entry palette; the other color types ignore it.
        png_set_PLTE(png, info, palette, 4);
    }
    png_write_info(png, info);
    const std::vector<uint8_t> rgba = Pixels(width, height);
    // Samples are taken from the first channels of the RGBA buffer, so gray-alpha uses red as gray
    // and green as alpha.
    const int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA                             ? 2
                                                                                              : 1;
    const int bytesPerSample = bitDepth == 16 ? 2 : 1;
    // Rows are packed to whole bytes: 8 pixels at 2 bits give (16 + 7) / 8 = 2 bytes, and 5 RGB
    // pixels at 16 bits give (240 + 7) / 8 = 30.
    const size_t rowBytes = (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const uint8_t value = rgba[(static_cast<size_t>(y) * width + x) * 4 + c];
                if (bitDepth >= 8) {
                    for (int b = 0; b < bytesPerSample; ++b) {
                        // At 16 bits, both bytes of a sample get the same value, so 128 becomes
                        // 0x8080.
                        rows[y * rowBytes + (static_cast<size_t>(x) * channels + c) * bytesPerSample + b] = value;
                    }
                } else if (colorType == PNG_COLOR_TYPE_PALETTE) {
                    // Each pixel's palette index is x % 4, packed four to a byte with the first
                    // pixel in the top two bits; x = 1 sets 1 << 4.
                    rows[y * rowBytes + x / 4] |= static_cast<uint8_t>((x % 4) << (6 - 2 * (x % 4)));
                }
            }
        }
    }
    std::vector<png_bytep> pointers(height);
    for (int y = 0; y < height; ++y) {
        pointers[y] = rows.data() + y * rowBytes;
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    // The libpng structures are destroyed before the file is closed.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void WriteJPEG(const fs::path& path, int width, int height, bool gray, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and reports its size here; it is released with free
    // after the bytes are written.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are set after in_color_space, because jpeg_set_defaults reads the input color
    // space.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 50, TRUE);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    const std::vector<uint8_t> rgba = Pixels(width, height);
    // One scanline buffer is reused; gray takes the red channel only, and RGB takes the first
    // three channels.
    std::vector<uint8_t> row(static_cast<size_t>(width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < info.input_components; ++c) {
                row[static_cast<size_t>(x) * info.input_components + c] =
                    rgba[(static_cast<size_t>(info.next_scanline) * width + x) * 4 + c];
            }
        }
        JSAMPROW pointer = row.data();
        // Each call advances next_scanline by one, which ends the loop after the last row.
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Write(path, out, size);
    std::free(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        // A wrong argument count exits with status 2 and writes nothing.
        return 2;
    }
    const fs::path corpus = argv[1];

    WriteCustomSeeds(corpus);
    WriteParameterSeeds(corpus);
    WriteDeepSeeds(corpus);

    const std::vector<std::byte> headerOnly = RenderState(false);
    Write(corpus / "render-state" / "header-only.bin", headerOnly.data(), headerOnly.size());
    const std::vector<std::byte> full = RenderState(true);
    Write(corpus / "render-state" / "all-parts.bin", full.data(), full.size());

    WriteBytes(corpus / "custom-flat" / "ramp-linear.bin", RampRecord(0, 1, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    WriteBytes(corpus / "custom-flat" / "ramp-bezier.bin",
               RampRecord(1, 3, {{0.0f, 0.2f}, {0.25f, 0.9f}, {0.6f, 0.1f}, {1.0f, 0.5f}}));
    // An empty key list gives a ramp record with no keys.
    WriteBytes(corpus / "custom-flat" / "ramp-empty.bin", RampRecord(2, 2, {}));

    WritePNG(corpus / "png" / "rgba-8x6.png", 8, 6, PNG_COLOR_TYPE_RGBA, 8, false);
    WritePNG(corpus / "png" / "rgb16-interlaced-5x5.png", 5, 5, PNG_COLOR_TYPE_RGB, 16, true);
    WritePNG(corpus / "png" / "gray-alpha-4x3.png", 4, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false);
    WritePNG(corpus / "png" / "palette-2bit-8x2.png", 8, 2, PNG_COLOR_TYPE_PALETTE, 2, false);
    // 104 bytes whose text chunk claims 2 GiB.
    WriteBytes(corpus / "png" / "huge-text-chunk.png", hostilepng::ClaimingChunk("tEXt"));

    WriteJPEG(corpus / "jpeg" / "rgb-16x8.jpg", 16, 8, false, false);
    // The 9x7 size is not a multiple of 8, unlike the 16x8 seed.
    WriteJPEG(corpus / "jpeg" / "gray-9x7.jpg", 9, 7, true, false);
    // A progressive seed uses libjpeg's simple progression script.
    WriteJPEG(corpus / "jpeg" / "progressive-12x12.jpg", 12, 12, false, true);
    return 0;
}
