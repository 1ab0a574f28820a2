#pragma once

// PNG files written chunk by chunk, for the hostile input that no encoder
// writes: chunks whose length field claims more than the file holds, headers
// that claim huge images. Header-only; the user links zlib (its checksum).

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace hostilepng {

// The most memory this process has held at once: what a reader allocated and
// touched for a file's claims shows here even after it was freed.
inline size_t PeakResidentBytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
#endif
}

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// A chunk of `data` whose length field says `claimed` bytes; its checksum is
// right for the bytes written.
inline void PutChunk(Bytes& out, const char* type, const Bytes& data, uint32_t claimed) {
    PutU32(out, claimed);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutChunk(out, type, data, static_cast<uint32_t>(data.size()));
}

// The signature and a header of width x height 8-bit RGBA pixels.
inline Bytes Header(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32(header, width);
    PutU32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, no interlace
    PutChunk(png, "IHDR", header);
    return png;
}

// A PNG of one pixel whose first chunk after the header is of `type`, 59
// bytes of text that claim 2 GiB - 16: 104 bytes in all.
inline Bytes ClaimingChunk(const char* type) {
    Bytes png = Header(1, 1);
    const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'a', ' ', 'c', 'h', 'u', 'n', 'k', ' ', 't', 'h', 'a',
                        't', ' ', 'c', 'l', 'a', 'i', 'm', 's', ' ', 'm', 'o', 'r', 'e', ' ', 't', 'h', 'a', 'n',
                        ' ', 't', 'h', 'e', ' ', 'f', 'i', 'l', 'e', ' ', 'h', 'o', 'l', 'd', 's', '.', '.', '.',
                        '.', '.', '.', '.'};
    PutChunk(png, type, text, 0x7FFFFFF0u);
    return png;
}

}  // namespace hostilepng
