#pragma once

// Result type and calling convention of the host's plug-in interface layer.

#include <cstdint>

typedef int32_t SPErr;
typedef unsigned char SPBoolean;

#define SPAPI

// Result codes of the basic suite. Four-character codes as the host defines
// them: the characters read as one big-endian 32-bit number.
enum : SPErr {
    kSPNoError = 0,
    kSPUnimplementedError = 0x21494D50,  // '!IMP'
    kSPSuiteNotFoundError = 0x53214664,  // 'S!Fd'
    kSPBadParameterError = 0x50617221,   // 'Par!'
    kSPOutOfMemoryError = 0x2D313038,    // '-108'
};
