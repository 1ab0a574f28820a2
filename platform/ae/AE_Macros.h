#pragma once

// Small helpers of the host SDK used with A_Err / PF_Err results.

// Runs FUNC only while no earlier step failed, keeping the first error.
#define ERR(FUNC)              \
    do {                       \
        if (!err) {            \
            err = (FUNC);      \
        }                      \
    } while (0)

// Runs FUNC even after a failure, keeping the first error in err and the
// later one in err2.
#define ERR2(FUNC)             \
    do {                       \
        if (((err2 = (FUNC)) != 0) && !err) { \
            err = err2;        \
        }                      \
    } while (0)

#define PF_MAX(A, B) ((A) > (B) ? (A) : (B))
#define PF_MIN(A, B) ((A) < (B) ? (A) : (B))
#define PF_ABS(A) ((A) < 0 ? -(A) : (A))
