#pragma once

// Basic scalar and record types of the host SDK stand-in. Plug-in code uses
// only these names, so that on Windows the host's own SDK headers replace
// this folder unchanged.

#include <cstddef>
#include <cstdint>

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef unsigned char A_Boolean;
typedef int64_t A_long_long;
typedef uint64_t A_u_longlong;
typedef double A_FpLong;
typedef float A_FpShort;
typedef int32_t A_Err;
typedef void* A_Handle;
typedef uint16_t A_UTF16Char;
typedef std::size_t A_HandleSize;
typedef int64_t A_intptr_t;

enum { A_Err_NONE = 0 };

typedef struct {
    A_long value;
    A_u_long scale;
} A_Time;

typedef struct {
    A_long num;
    A_u_long den;
} A_Ratio;

typedef struct {
    A_FpLong x, y;
} A_FloatPoint;

typedef struct {
    A_FpLong x, y, z;
} A_FloatPoint3;

typedef struct {
    A_FpLong left, top, right, bottom;
} A_FloatRect;

typedef struct {
    A_short top, left, bottom, right;
} A_Rect;

typedef struct {
    A_long left, top, right, bottom;
} A_LRect;

typedef struct {
    A_FpLong mat[3][3];
} A_Matrix3;

typedef struct {
    A_FpLong mat[4][4];
} A_Matrix4;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
