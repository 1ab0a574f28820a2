#include <PluginBase/AE/ErrorReportAE.h>

#include <PluginBase/AE/ThreadContextAE.h>

#include <algorithm>
#include <cstring>

namespace nq {

void ReportErrorAE(std::string_view message) {
    PF_OutData* out = OutData();
    if (out == nullptr || out->return_msg[0] != 0) {
        return;
    }
    const size_t length = std::min<size_t>(message.size(), PF_MAX_EFFECT_MSG_LEN);
    std::memcpy(out->return_msg, message.data(), length);
    out->return_msg[length] = 0;
    out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

}  // namespace nq
