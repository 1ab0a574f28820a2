/*
 * Writes a message into the host's return-message buffer, cut by Utf8Prefix to kHostMessageBytes.
 * It flags the message for display only when this call placed the text.
 */
#include <PluginBase/AE/ErrorReportAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/UtfText.h>

#include <cstring>

namespace nq {

bool WriteHostMessage(PF_OutData& out, std::string_view message) {
    // The first message written during a call wins, and any later one returns false unwritten.
    if (out.return_msg[0] != 0) {
        return false;
    }
    const std::string_view shown = Utf8Prefix(message, kHostMessageBytes);
    std::memcpy(out.return_msg, shown.data(), shown.size());
    out.return_msg[shown.size()] = 0;
    return true;
}

void ReportErrorAE(std::string_view message) {
    PF_OutData* out = OutData();
    if (out != nullptr && WriteHostMessage(*out, message)) {
        out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    }
}

}  // namespace nq
