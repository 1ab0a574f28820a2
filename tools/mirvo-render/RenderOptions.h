#pragma once

// The command line of mirvo-render: every option, its default and its
// check. Parsing refuses bad input with an InputError whose text names the
// option and the value; files named on the command line are checked for
// reading here, so that nothing is rendered from input that cannot be read.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nq::tool {

// Exit codes of the command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRenderFailed = 1;  // the effect, the host or the file system failed
inline constexpr int kExitBadInput = 2;      // the command line or a file it names was refused

// Input that the command refuses; what() names the input and the value.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SourceKind { Default, Sphere, Box, Model, Image };

struct CameraOptions {
    std::optional<std::array<double, 3>> position;
    std::optional<std::array<double, 3>> pointOfInterest;
    std::optional<double> zoom;
    // Depth of field as the camera layer holds it: the focus distance in
    // pixels, the aperture in pixels and the blur level in percent. Any of
    // them turns the layer's depth-of-field switch on; the effect blurs only
    // with its own depth-of-field parameter on.
    std::optional<double> focusDistance;
    std::optional<double> aperture;
    std::optional<double> blurLevel;

    bool DepthOfField() const { return focusDistance || aperture || blurLevel; }
};

// A number of the values file too large for a double. The file is read up
// to it (the entries before it are kept) and the number is refused when the
// entries meet the effect's parameters, naming its entry and parameter.
struct ValuesOverflow {
    size_t entry = 0;
    // The entry's id, when it came before the number.
    std::optional<int64_t> id;
    // The entry's member the number lies in ("value", "id"), and whether it
    // is that member itself rather than a part of it.
    std::string member;
    bool whole = false;
    std::string number;  // as written (an excerpt when long)
};

struct RenderOptions {
    bool help = false;
    std::optional<std::filesystem::path> plugin;
    SourceKind source = SourceKind::Default;
    std::filesystem::path sourcePath;  // Model and Image
    std::optional<std::filesystem::path> valuesFile;
    nlohmann::json values = nlohmann::json::array();  // the values file, checked for shape
    std::optional<ValuesOverflow> valuesOverflow;
    std::vector<std::pair<std::string, std::string>> sets;  // --set NAME=VALUE, in order
    int32_t width = 960;
    int32_t height = 540;
    bool sizeGiven = false;
    int32_t bitDepth = 8;
    int32_t downsampleX = 1;
    int32_t downsampleY = 1;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    // Frame rate as time scale over time step (30000/1001 for 29.97).
    uint32_t timeScale = 25;
    int32_t timeStep = 1;
    std::optional<CameraOptions> camera;
    // Press the effect's Fit Model button once the source is set.
    bool fitModel = false;
    std::filesystem::path outputFolder = "out/render";
    std::string name = "frame";
    bool progress = false;
    // The effect's failures as the host received them (with where in the
    // effect's code they were raised).
    bool verbose = false;
};

// Limits of the checks.
inline constexpr int32_t kMaxFrameSide = 30000;
inline constexpr int32_t kMaxDownsample = 64;
inline constexpr int32_t kMaxFrame = 1000000;
inline constexpr double kMinFrameRate = 0.001;
inline constexpr double kMaxFrameRate = 1000.0;
inline constexpr double kMaxCameraDistance = 1e7;  // pixels: positions, focus distance, aperture
inline constexpr double kMaxBlurLevel = 1000.0;    // percent

// Parses argv[1..argc-1]; InputError on bad input. The frame size of an
// image source without --size is the image's, read from its header. Frames
// must start within the host's time at the frame rate.
RenderOptions ParseOptions(const std::vector<std::string>& arguments);

// The entries of a values file into `options.values`: a JSON array of
// objects with an integer "id" and a "value". InputError naming `option` and
// `name` (the file) for anything else; a number a double does not hold
// inside an entry ends the entries there and goes to
// `options.valuesOverflow`.
void ParseValuesText(const std::string& option, const std::string& name, const std::string& text,
                     RenderOptions& options);

// The output of --help: every option with its default.
std::string HelpText();

// The file of frame `frame`: <folder>/<name>_<frame, at least 4 digits>.png.
std::filesystem::path FramePath(const RenderOptions& options, int32_t frame);

}  // namespace nq::tool
