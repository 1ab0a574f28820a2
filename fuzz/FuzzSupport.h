#pragma once

// Shared pieces of the fuzz targets. Each target feeds one parser of outside
// input and checks what its callers rely on; a failed check aborts, which
// libFuzzer reports as a finding with the input that caused it.

#include <cstdio>
#include <cstdlib>

#define NQ_FUZZ_CHECK(condition, ...)                                                    \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, \
                         __LINE__);                                                      \
            std::fprintf(stderr, "" __VA_ARGS__);                                        \
            std::fputc('\n', stderr);                                                    \
            std::abort();                                                                \
        }                                                                                \
    } while (false)
