// Texts the plug-in shows in the host's text dialog: the dialog program is
// run by the host's script engine (Duktape, as in the in-process host). Any
// text and title must give one program that runs, shows exactly one window
// and nothing else; a text and title that are valid UTF-8 are shown
// unchanged.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include <utf8.h>

#include <NqHost/ScriptHost.h>
#include <PluginBase/AE/TextDialogScriptAE.h>

#include "FuzzSupport.h"

namespace {

// Duktape keeps a character outside the Basic Multilingual Plane as a
// surrogate pair, each half encoded on its own (CESU-8), and the in-process
// host hands its texts over in that form; the real host gives UTF-8. Pairs
// are joined back into one UTF-8 character here so that the texts compare.
std::string JoinSurrogatePairs(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
        if (i + 6 <= text.size() && byte(0) == 0xED && (byte(1) & 0xF0) == 0xA0 && byte(3) == 0xED &&
            (byte(4) & 0xF0) == 0xB0) {
            const uint32_t high = 0xD000 | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            const uint32_t low = 0xD000 | ((byte(4) & 0x3F) << 6) | (byte(5) & 0x3F);
            const uint32_t code = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
            utf8::append(static_cast<utf8::uint32_t>(code), std::back_inserter(out));
            i += 6;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte splits the rest into title and text.
    const size_t titleLength = size > 1 ? data[0] % size : 0;
    const std::string title(reinterpret_cast<const char*>(data + 1), titleLength);
    const std::string text(reinterpret_cast<const char*>(data + 1 + titleLength), size - 1 - titleLength);

    nq::host::ScriptHost scripts;
    scripts.QueueWindowAnswer(1);
    const nq::host::ScriptResult result = scripts.Run(nq::MakeTextDialogScript(text, title));
    NQ_FUZZ_CHECK(result.ok, "the dialog program failed: %s", result.error.c_str());
    NQ_FUZZ_CHECK(scripts.Shown().size() == 1, "the dialog program showed %zu dialogs", scripts.Shown().size());
    const nq::host::ShownDialog& shown = scripts.Shown().front();
    NQ_FUZZ_CHECK(shown.kind == "window", "the dialog program showed a %s", shown.kind.c_str());
    NQ_FUZZ_CHECK(shown.texts.size() == 2, "the dialog has %zu controls", shown.texts.size());
    if (utf8::is_valid(title.begin(), title.end())) {
        NQ_FUZZ_CHECK(JoinSurrogatePairs(shown.title) == title, "the title was shown changed: [%s] became [%s]", title.c_str(),
                      shown.title.c_str());
    }
    if (utf8::is_valid(text.begin(), text.end())) {
        NQ_FUZZ_CHECK(JoinSurrogatePairs(shown.texts[0]) == text, "the text was shown changed: [%s] became [%s]", text.c_str(),
                      shown.texts[0].c_str());
    }
    return 0;
}
