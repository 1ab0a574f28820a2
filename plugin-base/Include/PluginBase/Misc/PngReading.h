#pragma once

// The limits every PNG reader of the system sets on libpng before it reads
// a file's chunks, so that no claim of a file (a chunk's length, the
// image's size) makes the library allocate more than the file holds or the
// reader allows.

#include <cstddef>
#include <cstdint>

// libpng's read structure (png_struct), declared here so that this header
// does not need the library's.
struct png_struct_def;

namespace nq {

// The most a chunk that libpng reads into memory may take, and the most
// ancillary chunks it keeps, whatever limits the library was built with.
inline constexpr size_t kPngChunkMemoryMax = size_t(8) << 20;
inline constexpr uint32_t kPngChunkCountMax = 128;

// Sets on a new read structure, before the first chunk is read: images
// wider or taller than `maxSide` are refused from their header; every chunk
// that decoding to pixels does not use (all but IHDR, PLTE, tRNS, IDAT and
// IEND: text, profiles, metadata and unknown chunks) is skipped unread, so
// that a chunk claiming gigabytes costs no memory and fails at the end of
// the file; and the chunk limits above hold.
void LimitPngReading(png_struct_def* png, uint32_t maxSide);

}  // namespace nq
