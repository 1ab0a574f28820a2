/*
 * Turns the mirvo-render command line into a RenderOptions, refusing bad input by throwing
 * InputError through Refuse with the option, the value and the reason. ParseOptions walks the
 * arguments once and hands each option's value to a small parser that checks its range and fills
 * the options. Checks that need several options together run only after the loop, and only when
 * help was not asked: an image source's size against --size, downsampling against the frame size,
 * frames against the host's time, and the camera's position against its point of interest. A
 * values file is read as JSON by ParseValuesText, which records a number too large for a double in
 * valuesOverflow instead of failing when it lies inside an entry. FramePath and HelpText give the
 * frame file names and the usage text.
 */
#include "RenderOptions.h"

#include "PngFile.h"
#include "TextValues.h"

#include <NqHost/ParamStore.h>
#include <PluginBase/JsonText.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace nq::tool {

namespace {

// Never returns, which lets the parsers below end on a Refuse call without a return; option
// "--size", value "0x5" and a reason give the message `--size: "0x5"` followed by the reason.
[[noreturn]] void Refuse(const std::string& option, const std::string& value, const std::string& why) {
    throw InputError(fmt::format("{}: \"{}\" {}", option, value, why));
}

// A file named on the command line must exist, be a file and be readable.
void RequireReadableFile(const std::string& option, const std::filesystem::path& path) {
    // status with an error_code does not throw, so a failed lookup is reported the same way as a
    // path that does not exist.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        Refuse(option, path.string(), "does not exist");
    }
    if (!std::filesystem::is_regular_file(status)) {
        Refuse(option, path.string(), "is not a file");
    }
    // Reading one byte proves the file opens and reads; an empty file fails the read but sets eof,
    // so it passes.
    std::ifstream stream(path, std::ios::binary);
    char byte = 0;
    if (!stream || (!stream.read(&byte, 1) && !stream.eof())) {
        Refuse(option, path.string(), fmt::format("cannot be read: {}", std::strerror(errno)));
    }
}

// Splits the lowered value at 'x', so "1920X1080" reads as 1920 and 1080; with single true, "3"
// gives {3, 3}, without it one number is refused. Every number must lie in min..max, else the
// message states the accepted form.
std::pair<int32_t, int32_t> ParsePair(const std::string& option, const std::string& value, int32_t min, int32_t max,
                                      bool single, const char* what) {
    const std::vector<std::string> parts = Split(Lower(value), 'x');
    if (parts.size() == 1 && single) {
        const auto n = ParseInteger(parts[0]);
        if (n && *n >= min && *n <= max) {
            return {int32_t(*n), int32_t(*n)};
        }
    } else if (parts.size() == 2) {
        const auto a = ParseInteger(parts[0]);
        const auto b = ParseInteger(parts[1]);
        if (a && b && *a >= min && *a <= max && *b >= min && *b <= max) {
            return {int32_t(*a), int32_t(*b)};
        }
    }
    Refuse(option, value, fmt::format("is not {}: {} whole numbers from {} to {}", what, single ? "one or two" : "two",
                                      min, max));
}

// All three numbers are parsed even after one fails, and each must be within 1e7 in magnitude; a
// NaN fails the fabs comparison and is refused too.
std::array<double, 3> ParseTriple(const std::string& option, const std::string& value) {
    const std::vector<std::string> parts = Split(value, ',');
    std::array<double, 3> result{};
    if (parts.size() == 3) {
        bool ok = true;
        for (size_t i = 0; i < 3; ++i) {
            const auto n = ParseNumber(parts[i]);
            ok = ok && n && std::fabs(*n) <= 1e7;
            result[i] = n.value_or(0.0);
        }
        if (ok) {
            return result;
        }
    }
    Refuse(option, value, "is not a point: three numbers X,Y,Z from -10000000 to 10000000");
}

// Stores the rate as timeScale / timeStep. A whole rate of 25 gives 25/1; 29.97 times 1001/1000 is
// 29.99997, within 1e-3 of 30, so it gives 30000/1001, and 23.976 gives 24000/1001; 12.5 gives
// 12.5125, far from 13, so it gives 12500/1000.
void ParseFrameRate(const std::string& option, const std::string& value, RenderOptions& options) {
    const auto rate = ParseNumber(value);
    // Written as !(rate >= min) so that a NaN rate is refused as well.
    if (!rate || !(*rate >= kMinFrameRate) || *rate > kMaxFrameRate) {
        Refuse(option, value, fmt::format("is not a frame rate: a number from {} to {}", kMinFrameRate, kMaxFrameRate));
    }
    const double whole = std::round(*rate);
    const double ntsc = std::round(*rate * 1001.0 / 1000.0);
    if (std::fabs(*rate - whole) < 1e-9) {
        options.timeScale = static_cast<uint32_t>(whole);
        options.timeStep = 1;
    } else if (std::fabs(*rate * 1001.0 / 1000.0 - ntsc) < 1e-3) {
        // The NTSC rates exactly.
        options.timeScale = static_cast<uint32_t>(ntsc * 1000.0);
        options.timeStep = 1001;
    } else {
        // Others to a thousandth of a frame per second.
        options.timeScale = static_cast<uint32_t>(std::round(*rate * 1000.0));
        options.timeStep = 1000;
    }
}

void ParseFrames(const std::string& option, const std::string& value, RenderOptions& options) {
    // The search starts at index 1 so a leading minus is not taken as the range's dash: "-5"
    // parses as one negative number and is refused. "5" gives 5 to 5, "3-7" gives 3 to 7, and
    // "7-3" is refused below.
    const size_t dash = value.find('-', 1);
    const auto first = ParseInteger(value.substr(0, dash));
    const auto last = dash == std::string::npos ? first : ParseInteger(value.substr(dash + 1));
    if (!first || !last || *first < 0 || *last < 0 || *first > kMaxFrame || *last > kMaxFrame) {
        Refuse(option, value, fmt::format("is not a frame range: FIRST or FIRST-LAST, whole numbers from 0 to {}",
                                          kMaxFrame));
    }
    if (*last < *first) {
        Refuse(option, value, "is not a frame range: the last frame comes before the first");
    }
    options.firstFrame = int32_t(*first);
    options.lastFrame = int32_t(*last);
}

// "sphere" and "box" match in any case and take no file; anything else is a path judged by its
// lowercased extension, so "Model.OBJ" counts as a model, and it must then be a readable file.
void ParseSource(const std::string& option, const std::string& value, RenderOptions& options) {
    const std::string lower = Lower(value);
    if (lower == "sphere") {
        options.source = SourceKind::Sphere;
        return;
    }
    if (lower == "box") {
        options.source = SourceKind::Box;
        return;
    }
    const std::string extension = Lower(std::filesystem::path(value).extension().string());
    if (extension == ".obj") {
        options.source = SourceKind::Model;
    } else if (extension == ".png") {
        options.source = SourceKind::Image;
    } else {
        Refuse(option, value, "is no source: sphere, box, an .obj model or a .png image");
    }
    RequireReadableFile(option, value);
    options.sourcePath = value;
}

// The whole file is read into memory before parsing; a second --values replaces the first one's
// values, since ParseValuesText overwrites options.values.
void ReadValuesFile(const std::string& option, const std::filesystem::path& path, RenderOptions& options) {
    RequireReadableFile(option, path);
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    ParseValuesText(option, path.string(), text.str(), options);
    options.valuesFile = path;
}

// The host times arbitrary-data values in 32-bit ticks (ParamStore::ArbTime):
// every frame rendered must start within them. Frames fit up to a last one
// and none after it, so the last is found by halving; none when every frame
// the options take fits.
std::optional<int32_t> LastFrameInHostTime(const RenderOptions& options) {
    // A frame fits when frame * timeStep fits in A_long and ArbTime accepts it with timeScale;
    // out_of_range from ArbTime means it does not.
    const auto fits = [&](int64_t frame) {
        const int64_t time = frame * options.timeStep;
        if (time > std::numeric_limits<A_long>::max()) {
            return false;
        }
        try {
            nq::host::ParamStore::ArbTime(static_cast<A_long>(time), options.timeScale);
            return true;
        } catch (const std::out_of_range&) {
            return false;
        }
    };
    // Testing the largest frame first spares the search when every frame the options allow fits.
    if (fits(kMaxFrame)) {
        return std::nullopt;
    }
    // The search keeps low fitting and high not, halving the gap until they are neighbours; frame
    // 0 is taken to fit. With low 0 and high 8 it tries 4, then 2 or 6, then one more, ending with
    // low on the last frame that fits.
    int64_t low = 0;           // fits
    int64_t high = kMaxFrame;  // does not
    while (high - low > 1) {
        const int64_t middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return static_cast<int32_t>(low);
}

void RequireFramesInHostTime(const RenderOptions& options) {
    const std::optional<int32_t> last = LastFrameInHostTime(options);
    // Only the last frame is compared, as ParseFrames keeps it at or after the first; the message
    // shows one frame or the range, as the user would give it.
    if (last && options.lastFrame > *last) {
        const std::string frames = options.firstFrame == options.lastFrame
                                       ? fmt::format("{}", options.lastFrame)
                                       : fmt::format("{}-{}", options.firstFrame, options.lastFrame);
        Refuse("--frames", frames,
               fmt::format("is past the host's time: at {:.6g} frames per second it renders frames 0 to {}",
                           double(options.timeScale) / double(options.timeStep), *last));
    }
}

void ParseSet(const std::string& option, const std::string& value, RenderOptions& options) {
    // Splits at the first '=', so "a=b=c" sets "a" to "b=c"; an empty name is refused, an empty
    // value kept. Each --set is appended in the order given.
    const size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0) {
        Refuse(option, value, "is not NAME=VALUE");
    }
    options.sets.emplace_back(value.substr(0, equals), value.substr(equals + 1));
}

CameraOptions& Camera(RenderOptions& options) {
    // Made on the first camera option, so any one of them adds a camera; the options not given
    // stay unset in it.
    if (!options.camera) {
        options.camera.emplace();
    }
    return *options.camera;
}

// Where in the values file a number too large for a double lies. A number
// outside any entry's members is refused at once, as the entry or document
// it is; one inside an entry waits for the entry's parameter.
ValuesOverflow EntryOverflow(const std::string& option, const std::string& name, const JsonReadFailure& failure) {
    // The pointer's tokens are collected root first, so path[0] is the entry's index and path[1]
    // the member holding the number.
    std::vector<std::string> path;
    for (nlohmann::json::json_pointer at = failure.at; !at.empty(); at = at.parent_pointer()) {
        path.insert(path.begin(), at.back());
    }
    // An empty path or a document that is no array means the overflow sits at document level, so
    // the whole file is refused.
    if (path.empty() || !failure.document.is_array()) {
        Refuse(option, name, fmt::format("holds no array of {{\"id\", \"value\"}} entries: {} is out of range for a "
                                         "double", failure.token));
    }
    // A path of one token means the entry itself is the overflowing number, not an object.
    if (path.size() == 1) {
        Refuse(option, name,
               fmt::format("entry {} ({}) is not an object with an integer \"id\" and a \"value\"", path[0],
                           failure.token));
    }
    const nlohmann::json& entry = failure.document.at(std::stoul(path[0]));
    if (!entry.is_object()) {
        Refuse(option, name,
               fmt::format("entry {} ({}) is not an object with an integer \"id\" and a \"value\"", path[0],
                           JsonExcerpt(entry)));
    }
    ValuesOverflow overflow;
    overflow.entry = std::stoul(path[0]);
    overflow.member = path[1];
    // whole is set when the member is the number itself; a longer path means the number lies
    // deeper inside the member's value.
    overflow.whole = path.size() == 2;
    overflow.number = failure.token;
    // The id is recorded only when it is not the overflowing member and is an integer that fits
    // int64; an unsigned id above INT64_MAX is left out.
    if (overflow.member != "id" && entry.contains("id")) {
        const nlohmann::json& id = entry["id"];
        if (id.is_number_integer() && !(id.is_number_unsigned() && id.get<uint64_t>() > uint64_t(INT64_MAX))) {
            overflow.id = id.get<int64_t>();
        }
    }
    return overflow;
}

}  // namespace

void ParseValuesText(const std::string& option, const std::string& name, const std::string& text,
                     RenderOptions& options) {
    nlohmann::json values;
    // Reset first so an overflow from earlier values text does not remain when this text has none.
    options.valuesOverflow.reset();
    JsonReadFailure failure;
    try {
        values = ParseJson(text, JsonTrailingText::Refused, &failure);
    } catch (const JsonDepthError& e) {
        Refuse(option, name, fmt::format("cannot be read: {}", e.what()));
    } catch (const nlohmann::json::parse_error& e) {
        Refuse(option, name, fmt::format("is not JSON: {}", e.what()));
    } catch (const nlohmann::json::out_of_range& e) {
        // Only the number-overflow error goes on; any other out_of_range refuses the file.
        if (e.id != kJsonNumberOverflow) {
            Refuse(option, name, fmt::format("holds a value that cannot be used: {}", e.what()));
        }
        options.valuesOverflow = EntryOverflow(option, name, failure);
        // failure.document holds what was read up to the overflow; EntryOverflow has refused
        // anything but an array of objects by now, so the erase below works on an array.
        values = std::move(failure.document);
        // The entry of the number is refused with its parameter; the entries
        // before it are read.
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(options.valuesOverflow->entry), values.end());
    }
    if (!values.is_array()) {
        Refuse(option, name, "holds no array of {\"id\", \"value\"} entries");
    }
    // Each remaining entry must be an object with an integer id and a value; ids repeated across
    // entries are not refused here, and the value's form is not checked.
    for (size_t i = 0; i < values.size(); ++i) {
        const nlohmann::json& entry = values[i];
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() ||
            !entry.contains("value")) {
            Refuse(option, name,
                   fmt::format("entry {} ({}) is not an object with an integer \"id\" and a \"value\"", i,
                               JsonExcerpt(entry)));
        }
    }
    options.values = std::move(values);
}

RenderOptions ParseOptions(const std::vector<std::string>& arguments) {
    RenderOptions options;
    bool sizeGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Only options starting "--" may carry "=VALUE" inline; "-h" is compared whole.
        std::string option = arguments[i];
        std::optional<std::string> inlineValue;
        if (option.rfind("--", 0) == 0) {
            const size_t equals = option.find('=');
            if (equals != std::string::npos) {
                inlineValue = option.substr(equals + 1);
                option = option.substr(0, equals);
            }
        }
        // Refuses an inline value on an option that takes none, such as "--progress=yes".
        const auto flag = [&] {
            if (inlineValue) {
                Refuse(option, *inlineValue, "given to an option that takes no value");
            }
        };
        // Takes the inline value or consumes the next argument by advancing i. A next argument
        // starting with "-" but not "--", such as "-5", is taken as the value; a value starting
        // with "--" can only be given inline.
        const auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            // An option in the value's place means the value was left out.
            if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0) {
                throw InputError(fmt::format("{}: a value is missing", option));
            }
            return arguments[++i];
        };

        // For single settings a repeated option's last value wins; --set values accumulate
        // instead.
        if (option == "--help" || option == "-h") {
            flag();
            options.help = true;
        } else if (option == "--progress") {
            flag();
            options.progress = true;
        } else if (option == "--verbose") {
            flag();
            options.verbose = true;
        } else if (option == "--plugin") {
            const std::string path = value();
            RequireReadableFile(option, path);
            options.plugin = path;
        } else if (option == "--source") {
            ParseSource(option, value(), options);
        } else if (option == "--values") {
            ReadValuesFile(option, value(), options);
        } else if (option == "--set") {
            ParseSet(option, value(), options);
        } else if (option == "--size") {
            // sizeGiven is remembered so that an image source can supply the size after the loop
            // when --size is absent.
            const auto [w, h] = ParsePair(option, value(), 1, kMaxFrameSide, false, "a frame size WIDTHxHEIGHT");
            options.width = w;
            options.height = h;
            sizeGiven = true;
        } else if (option == "--bit-depth") {
            const std::string text = value();
            const auto depth = ParseInteger(text);
            if (!depth || (*depth != 8 && *depth != 16 && *depth != 32)) {
                Refuse(option, text, "is not a bit depth: 8, 16 or 32");
            }
            options.bitDepth = int32_t(*depth);
        } else if (option == "--downsample") {
            const auto [x, y] = ParsePair(option, value(), 1, kMaxDownsample, true, "a downsampling N or NxM");
            options.downsampleX = x;
            options.downsampleY = y;
        } else if (option == "--frames") {
            ParseFrames(option, value(), options);
        } else if (option == "--fps") {
            ParseFrameRate(option, value(), options);
        } else if (option == "--camera-position") {
            Camera(options).position = ParseTriple(option, value());
        } else if (option == "--camera-point-of-interest") {
            Camera(options).pointOfInterest = ParseTriple(option, value());
        } else if (option == "--camera-zoom") {
            const std::string text = value();
            const auto zoom = ParseNumber(text);
            // !(zoom > 0) refuses zero, negatives and NaN alike.
            if (!zoom || !(*zoom > 0.0) || *zoom > 1e6) {
                Refuse(option, text, "is not a zoom: a number of pixels above 0 and at most 1000000");
            }
            Camera(options).zoom = *zoom;
        } else if (option == "--camera-focus-distance") {
            const std::string text = value();
            const auto distance = ParseNumber(text);
            if (!distance || !(*distance > 0.0) || *distance > kMaxCameraDistance) {
                Refuse(option, text, "is not a focus distance: a number of pixels above 0 and at most 10000000");
            }
            Camera(options).focusDistance = *distance;
        } else if (option == "--camera-aperture") {
            const std::string text = value();
            const auto aperture = ParseNumber(text);
            // Unlike the focus distance, an aperture of exactly 0 is accepted.
            if (!aperture || *aperture < 0.0 || *aperture > kMaxCameraDistance) {
                Refuse(option, text, "is not an aperture: a number of pixels from 0 to 10000000");
            }
            Camera(options).aperture = *aperture;
        } else if (option == "--camera-blur-level") {
            const std::string text = value();
            const auto level = ParseNumber(text);
            if (!level || *level < 0.0 || *level > kMaxBlurLevel) {
                Refuse(option, text, "is not a blur level: a percentage from 0 to 1000");
            }
            Camera(options).blurLevel = *level;
        } else if (option == "--fit-model") {
            flag();
            options.fitModel = true;
        } else if (option == "--output") {
            const std::string folder = value();
            if (folder.empty()) {
                Refuse(option, folder, "is not a folder");
            }
            options.outputFolder = folder;
        } else if (option == "--name") {
            const std::string name = value();
            // The name starts each frame's file name inside the output folder through FramePath,
            // so names with '/' or NUL, and "." or "..", are refused.
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
                name.find('\0') != std::string::npos) {
                Refuse(option, name, "is not a file name: a name without '/'");
            }
            options.name = name;
        } else {
            // An unknown option, or a stray value with no option before it, is named as typed,
            // inline part included.
            throw InputError(fmt::format("\"{}\" is not an option (see --help)", arguments[i]));
        }
    }
    // Help returns before the checks below, so a run asking for help is not refused for options
    // that do not fit together.
    if (options.help) {
        return options;
    }

    if (options.source == SourceKind::Image) {
        std::pair<uint32_t, uint32_t> size;
        try {
            // Only the header is read here; any runtime_error from it becomes bad input for
            // --source.
            size = ReadPngSize(options.sourcePath);
        } catch (const std::runtime_error& e) {
            Refuse("--source", options.sourcePath.string(), fmt::format("is not a source image: {}", e.what()));
        }
        if (size.first > uint32_t(kMaxFrameSide) || size.second > uint32_t(kMaxFrameSide)) {
            Refuse("--source", options.sourcePath.string(),
                   fmt::format("is {} x {} pixels, more than {} on a side", size.first, size.second, kMaxFrameSide));
        }
        // Without --size the image's size becomes the frame size; with it the two must match
        // exactly.
        if (!sizeGiven) {
            options.width = int32_t(size.first);
            options.height = int32_t(size.second);
        } else if (uint32_t(options.width) != size.first || uint32_t(options.height) != size.second) {
            Refuse("--source", options.sourcePath.string(),
                   fmt::format("is {} x {} pixels, not the frame size {} x {} given by --size", size.first,
                               size.second, options.width, options.height));
        }
    }
    options.sizeGiven = sizeGiven;
    // Runs after the image size is applied, so downsampling is compared with the final frame size:
    // 4x4 on a frame 3 pixels wide is refused.
    if (options.downsampleX > options.width || options.downsampleY > options.height) {
        Refuse("--downsample", fmt::format("{}x{}", options.downsampleX, options.downsampleY),
               fmt::format("is larger than the frame size {} x {}", options.width, options.height));
    }
    RequireFramesInHostTime(options);
    // Refused only when both points are given and equal exactly; a single one given leaves the
    // other to its default.
    if (options.camera && options.camera->position && options.camera->pointOfInterest &&
        *options.camera->position == *options.camera->pointOfInterest) {
        const auto& p = *options.camera->position;
        Refuse("--camera-point-of-interest", fmt::format("{},{},{}", p[0], p[1], p[2]),
               "is the camera's position: the camera would look nowhere");
    }
    return options;
}

std::filesystem::path FramePath(const RenderOptions& options, int32_t frame) {
    // {:04d} pads to at least four digits without cutting: frame 7 with name "frame" is
    // frame_0007.png, frame 12345 is frame_12345.png.
    return options.outputFolder / fmt::format("{}_{:04d}.png", options.name, frame);
}

std::string HelpText() {
    return fmt::format(R"(Usage: mirvo-render [OPTION]...
Renders frames of the Mirvo effect to PNG files through the in-process host,
as a host application would: global setup, parameter setup, sequence setup,
smart pre-render and render of every frame, then setdown.

  --plugin PATH        the effect library to load (default: Mirvo.so next to
                       this program, else the one of the build tree)
  --source SOURCE      the wires' seed: "sphere", "box", an .obj model (sets
                       Source Type to 3D Model and the model file) or a .png
                       image (the effect's source layer; Source Type
                       Extrude Source Contours); default: the effect's own
  --values FILE        parameter values as JSON: an array of
                       {{"id": <parameter id>, "value": <value>}}, the form
                       the effect saves its values in
  --set NAME=VALUE     one parameter by the name the host shows (repeatable,
                       applied after --values and --source); a name that
                       several parameters carry is refused: name one with
                       the groups it is in, GROUP/NAME (innermost group
                       last, as many as needed), or by its id, id:ID.
                       Values: numbers for sliders (angles in radians),
                       true/false for checkboxes, an item name or 0-based
                       item number for popups, R,G,B (0..1) for colours, a
                       file path for file and layer parameters, X,Y or X,Y,Z
                       for 2-D and 3-D points (in the layer's pixels at full
                       resolution), JSON for custom values
  --size WxH           frame size in pixels, 1 to {max} a side (default
                       960x540, or the source image's size)
  --bit-depth N        8, 16 or 32 bits per channel (default 8)
  --downsample N|NxM   render at 1/N of the size, rounded down (default 1)
  --frames A|A-B       frame numbers to render, 0 to {frames} (default 0), and
                       starting within the host's time, just under 5 hours
                       (frames 0 to 447392 at 25 frames per second)
  --fps RATE           frames per second, {minfps} to {maxfps} (default 25; 29.97
                       and 23.976 are exact NTSC rates)
  --camera-position X,Y,Z
  --camera-point-of-interest X,Y,Z
  --camera-zoom Z      a composition camera (any camera option adds it;
                       defaults: position (W/2, H/2, -zoom), point of
                       interest (W/2, H/2, 0), zoom W); without them the
                       composition has no camera
  --camera-focus-distance D
  --camera-aperture A
  --camera-blur-level P
                       the camera's depth of field (any of the three turns
                       it on): focus distance in pixels (default: the zoom),
                       aperture in pixels (default 25), blur level in percent
                       (default 100); the effect blurs with its own switch
                       on too: --set "DOF Enabled=true"
  --fit-model          press the effect's Fit Model button once the source
                       and the values are set, so that the model or the
                       source image fills the frame; its warnings are shown
                       and stop the run (exit 1)
  --output FOLDER      where the frames go (default out/render; made if
                       missing)
  --name PREFIX        frame files are PREFIX_NNNN.png (default frame)
  --progress           report progress on stderr (on by default when stderr
                       is a terminal)
  --verbose            show the effect's failures with where in its code
                       they were raised
  -h, --help           this text

Output: one RGBA PNG per frame, written whole (a temporary file renamed into
place; nothing is left on failure). 8-bit renders give 8-bit PNG; 16- and
32-bit renders give 16-bit PNG, 32-bit values clamped to 0..1. The host's
output world holds straight (un-premultiplied) colour, which PNG stores as is.

Exit status: 0 when every frame was written, 1 when the effect, the host or
writing failed (the effect's message is shown), 2 for bad input (named with
its value; a file given whose content cannot be used, an OBJ model that does
not load or a PNG that does not decode, is bad input too), nothing written.
A frame that is empty because of the input (a source type that needs a
source image or a model the run does not give, or gives with nothing to
draw) is written, and the reason said on stderr.
)",
                       fmt::arg("max", kMaxFrameSide), fmt::arg("frames", kMaxFrame), fmt::arg("minfps", kMinFrameRate),
                       fmt::arg("maxfps", kMaxFrameRate));
}

}  // namespace nq::tool
