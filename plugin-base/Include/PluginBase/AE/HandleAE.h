#pragma once

// Memory that the host keeps for the plug-in, taken from the host's handle
// suite of the running host call. Every function needs a running host call;
// a missing suite throws the bare code 516.

#include <AE_Effect.h>

#include <cstdint>

namespace nq::handle {

// A new handle of size + 8 bytes; the 8 bytes beyond `size` are zeroed.
// Fails with code 4 when the host gives no handle.
PF_Handle New(uint64_t size);

// A locked block of `size` usable bytes: its handle is stored in the first 8
// bytes and the returned address follows it. Free only with DeletePointer.
void* NewPointer(uint64_t size);

// Unlocks and disposes of the block of a NewPointer address; null is ignored.
void DeletePointer(void* pointer);

// The handle's memory; null for a null handle. Fails with code 4 when the
// host cannot lock it.
void* Lock(PF_Handle handle);

// Null is ignored.
void Unlock(PF_Handle handle);
void Dispose(PF_Handle handle);

}  // namespace nq::handle
