#pragma once

// The effect's sequence data. The effect keeps nothing per instance: while a
// project is open an instance holds a one-byte placeholder (0), and a saved
// project holds a fixed 16-byte record that is never read back, so projects
// of any version open with a fresh placeholder.
//
// Flattened record (little-endian): byte 1; the characters "TEMP"; three
// zero bytes; uint32 8; uint32 0x80600 (version 1.0.0, release stage, as the
// host encodes versions).
//
// Each function takes the records of the running host call and returns a
// host error code: 0 none, 4 out of memory (setup), 512 a missing input or a
// failed allocation (flatten, flattened-data request). Handles are made,
// locked and disposed through the host's "PF Handle Suite", acquired for the
// call. A lock that yields no pointer is not an error: the call returns 0
// and leaves out_data's handle as it was.

#include <AE_Effect.h>

#include <array>
#include <cstdint>

inline constexpr std::array<uint8_t, 16> kFlattenedSequenceRecord = {
    0x01, 'T', 'E', 'M', 'P', 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x06, 0x08, 0x00};

// A new one-byte placeholder in out_data.
PF_Err SequenceSetup(PF_InData* in_data, PF_OutData* out_data);
// A new one-byte placeholder, whatever in_data held; nothing when in_data
// holds no sequence data (or its memory is gone).
PF_Err SequenceResetup(PF_InData* in_data, PF_OutData* out_data);
// Replaces in_data's placeholder by the 16-byte record in out_data.
PF_Err SequenceFlatten(PF_InData* in_data, PF_OutData* out_data);
// The 16-byte record in out_data; in_data's placeholder stays in use.
PF_Err GetFlattenedSequenceData(PF_InData* in_data, PF_OutData* out_data);
// Disposes of in_data's sequence data, if any.
PF_Err SequenceSetdown(PF_InData* in_data, PF_OutData* out_data);
