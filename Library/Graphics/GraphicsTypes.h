#pragma once
// Enumerations of the graphics manager that lower graphics files share.

enum MatrixStack
{
    MATRIXSTACK_WORLD = 0,
    MATRIXSTACK_VIEW = 1,
    MATRIXSTACK_PROJECTION = 2,
    MATRIXSTACK_COUNT = 3,
};

enum RenderMask
{
    RENDERMASK_ALL = 0,
    RENDERMASK_ALPHA_ONLY = 1,
    RENDERMASK_OPAQUE_ONLY = 2,
};

enum PrimitiveType
{
    PRIMITIVETYPE_TRIANGLELIST = 0,
    PRIMITIVETYPE_LINELIST = 1,
    PRIMITIVETYPE_TRIANGLESTRIP = 2,
    PRIMITIVETYPE_TRIANGLEFAN = 3,
    PRIMITIVETYPE_POINTS = 4,
    PRIMITIVETYPE_QUADS = 5,
};

enum ScreenMode
{
    SCREEN_MODE_640_480 = 0,
    SCREEN_MODE_800_600 = 1,
    SCREEN_MODE_1024_576 = 2,
    SCREEN_MODE_1024_768 = 3,
    SCREEN_MODE_1280_1024 = 4,
    SCREEN_MODE_PAL_4_3 = 5,
    SCREEN_MODE_PAL_16_9 = 6,
    SCREEN_MODE_PAL_4_3_P = 7,
    SCREEN_MODE_PAL_16_9_P = 8,
    SCREEN_MODE_NTSC_4_3 = 9,
    SCREEN_MODE_NTSC_16_9 = 10,
    SCREEN_MODE_NTSC_4_3_P = 11,
    SCREEN_MODE_NTSC_16_9_P = 12,
    SCREEN_MODE_COUNT = 13,
};

// Device capabilities have numbers only; 0, 3, 4, 5, 8 and 12 are supported,
// 7 is a device clear of a region.
using Capability = int;
