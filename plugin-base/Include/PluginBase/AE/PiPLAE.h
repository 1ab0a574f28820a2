#pragma once

// The PiPL: the host's description of the plug-in, read at scan time. On
// Windows it is a resource (type "PIPL", id 16000, language 1033); here the
// same bytes are built at compile time.
//
// Layout, all integers little-endian: int16 version 1, int32 0, int32 the
// property count, then per property the vendor code '8BIM', its key, int32 0,
// int32 the data length and the data, padded with zero bytes to a multiple
// of 4; the padding is counted in the length. Four-character codes are the
// characters read as one big-endian number, stored little-endian, so their
// bytes appear reversed. Every property, the 2-byte information flags too,
// follows the padding rule.

#include <AE_Effect.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nq {

struct PiPLDescription {
    std::string_view name;
    std::string_view matchName;
    std::string_view category;
    std::string_view entryPoint;
    A_u_long version;
    A_long outFlags;
    A_long outFlags2;
};

inline constexpr int kPiPLPropertyCount = 12;
inline constexpr A_short kPiPLVersionMajor = 2;
inline constexpr A_short kPiPLVersionMinor = 0;
inline constexpr A_long kPiPLReservedInfo = 8;

namespace detail {

constexpr size_t PiPLPadded(size_t size) {
    return (size + 3) / 4 * 4;
}

// Data sizes before padding, in property order.
constexpr std::array<size_t, kPiPLPropertyCount> PiPLDataSizes(const PiPLDescription& d) {
    return {4, 1 + d.name.size(), 1 + d.category.size(), d.entryPoint.size() + 1, 4, 4, 4, 2, 4, 4,
            1 + d.matchName.size(), 4};
}

template <size_t N>
class PiPLWriter {
public:
    constexpr void Int16(int32_t value) {
        Byte(value);
        Byte(value >> 8);
    }
    constexpr void Int32(int64_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            Byte(value >> shift);
        }
    }
    constexpr void Code(std::string_view code) {
        if (code.size() != 4) {
            throw "a four-character code has four characters";
        }
        Int32((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
              (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
    }
    constexpr void Text(std::string_view text) {
        for (char c : text) {
            Byte(static_cast<uint8_t>(c));
        }
    }
    constexpr void PascalText(std::string_view text) {
        if (text.size() > 255) {
            throw "a PiPL text holds at most 255 characters";
        }
        Byte(text.size());
        Text(text);
    }
    // Starts a property whose data has `size` bytes before padding; End pads.
    constexpr void Begin(std::string_view key, size_t size) {
        Code("8BIM");
        Code(key);
        Int32(0);
        Int32(static_cast<int64_t>(PiPLPadded(size)));
        mDataEnd = mSize + PiPLPadded(size);
    }
    constexpr void End() {
        while (mSize < mDataEnd) {
            Byte(0);
        }
    }
    constexpr const std::array<uint8_t, N>& Bytes() const {
        if (mSize != N) {
            throw "the PiPL size does not match its contents";
        }
        return mBytes;
    }

private:
    constexpr void Byte(int64_t value) {
        if (mSize >= N) {
            throw "the PiPL is larger than its size";
        }
        mBytes[mSize++] = static_cast<uint8_t>(value & 0xFF);
    }

    std::array<uint8_t, N> mBytes{};
    size_t mSize = 0;
    size_t mDataEnd = 0;
};

}  // namespace detail

constexpr size_t PiPLSize(const PiPLDescription& d) {
    size_t size = 2 + 4 + 4;
    for (size_t data : detail::PiPLDataSizes(d)) {
        size += 16 + detail::PiPLPadded(data);
    }
    return size;
}

template <size_t N>
constexpr std::array<uint8_t, N> MakePiPL(const PiPLDescription& d) {
    const auto sizes = detail::PiPLDataSizes(d);
    detail::PiPLWriter<N> w;
    w.Int16(1);
    w.Int32(0);
    w.Int32(kPiPLPropertyCount);

    w.Begin("kind", sizes[0]);
    w.Code("eFKT");
    w.End();
    w.Begin("name", sizes[1]);
    w.PascalText(d.name);
    w.End();
    w.Begin("catg", sizes[2]);
    w.PascalText(d.category);
    w.End();
    w.Begin("8664", sizes[3]);
    w.Text(d.entryPoint);
    w.End();
    w.Begin("ePVR", sizes[4]);
    w.Int16(kPiPLVersionMajor);
    w.Int16(kPiPLVersionMinor);
    w.End();
    w.Begin("eSVR", sizes[5]);
    w.Int16(PF_PLUG_IN_VERSION);
    w.Int16(PF_PLUG_IN_SUBVERS);
    w.End();
    w.Begin("eVER", sizes[6]);
    w.Int32(d.version);
    w.End();
    w.Begin("eINF", sizes[7]);
    w.Int16(0);
    w.End();
    w.Begin("eGLO", sizes[8]);
    w.Int32(static_cast<uint32_t>(d.outFlags));
    w.End();
    w.Begin("eGL2", sizes[9]);
    w.Int32(static_cast<uint32_t>(d.outFlags2));
    w.End();
    w.Begin("eMNA", sizes[10]);
    w.PascalText(d.matchName);
    w.End();
    w.Begin("aeFL", sizes[11]);
    w.Int32(kPiPLReservedInfo);
    w.End();
    return w.Bytes();
}

}  // namespace nq
