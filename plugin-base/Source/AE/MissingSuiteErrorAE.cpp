#include <AEGP_SuiteHandler.h>

// A suite the host cannot give ends the command: the bare code travels up to
// EffectMain's guard, which turns it into the result and the message
// "Unexpected exception with code PF_Err_BAD_CALLBACK_PARAM".
void AEGP_SuiteHandler::MissingSuiteError() const {
    throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
}
