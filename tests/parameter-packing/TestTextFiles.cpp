// The embedded text files of the test programs.

#include <PluginBase/Misc/TextFileLoader.h>

namespace {

// Text that cannot parse, used to check that a compile error becomes an exception.
constexpr char kMalformed[] = "function (";
constexpr char kGood[] = "var good = 1;";
// Counts how often the file runs in one context by reading any scriptRuns left in a global by an
// earlier run. Rework rebuilds P.view from the getter's value at position 1 and adds 100 to
// P.count.
constexpr char kCounter[] =
    "var scriptRuns = (typeof scriptRuns === 'number') ? scriptRuns + 1 : 1;\n"
    "var P = { flag: false, count: 0, scale: 0, center: new vec2(0, 0), tint: new vec3(0, 0, 0),\n"
    "          ramp: new Float32Array(1024), gradient: new Float32Array(4096), view: new mat4x4() };\n"
    "function Rework(getter) {\n"
    "  P.view = mat4x4.makeTranslate(getter.Get(1), 2, 3);\n"
    "  P.count = P.count + 100;\n"
    "}\n";
constexpr char kThrows[] = "var P = {}; throw new Error('script file failed');";
constexpr char kDirectory[] = "var A = {}; var BC = {};";

}  // namespace

void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) {
    // sizeof minus one drops the terminating NUL, so the registered length covers only the script
    // text.
    loader.RegisterFile("Test/Malformed.js", kMalformed, sizeof(kMalformed) - 1);
    loader.RegisterFile("Test/Good.js", kGood, sizeof(kGood) - 1);
    loader.RegisterFile("Test/Counter.js", kCounter, sizeof(kCounter) - 1);
    loader.RegisterFile("Test/Throws.js", kThrows, sizeof(kThrows) - 1);
    loader.RegisterFile("Test/Directory.js", kDirectory, sizeof(kDirectory) - 1);
}
