// PNG files as the decoder of embedded and user-chosen images reads them.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return nqfuzz::DecodeImage(data, size, [](const uint8_t* bytes, int32_t length) {
        return nq::LoadPNGFromMemory(bytes, length);
    });
}
