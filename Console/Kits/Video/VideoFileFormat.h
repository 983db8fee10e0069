#pragma once
// The video file (".bik") of our video kit. Big-endian throughout; floats are
// IEEE 754 single precision; every reference is an offset from the start of
// the file, never a pointer.
//
// Header, 32 bytes:
//   0   4  magic "ZVID"
//   4   2  version, 1
//   6   2  0
//   8   4  width in pixels (1..VID_MAX_SIZE)
//   12  4  height in pixels (1..VID_MAX_SIZE)
//   16  4  frame count (1..VID_MAX_FRAMES)
//   20  4  frame rate (frames per rate divisor seconds, at least 1)
//   24  4  frame rate divisor (at least 1)
//   28  4  audio track count (0..VID_MAX_TRACKS)
// Audio tracks, 8 bytes each, right after the header: track id (u32,
//   unique), length of the track's silence in seconds (f32, finite, >= 0).
// Frame table, 8 bytes per frame, right after the tracks: offset and size of
//   the frame's record (inside the file).
// Frame record: background colour (u32 RGBA), rectangle count (u32), then per
//   rectangle 12 bytes: x, y, width, height (u16 each, inside the picture)
//   and colour (u32 RGBA), painted in order over the background. The size
//   must be exactly 8 + 12 x count.

#include <cstdint>

constexpr char VID_FILE_MAGIC[4] = {'Z', 'V', 'I', 'D'};
constexpr uint16_t VID_FILE_VERSION = 1;
constexpr uint32_t VID_HEADER_SIZE = 32;
constexpr uint32_t VID_TRACK_SIZE = 8;
constexpr uint32_t VID_FRAME_ENTRY_SIZE = 8;
constexpr uint32_t VID_FRAME_HEADER_SIZE = 8;
constexpr uint32_t VID_RECT_SIZE = 12;
constexpr uint32_t VID_MAX_SIZE = 1024;
constexpr uint32_t VID_MAX_FRAMES = 100000;
constexpr uint32_t VID_MAX_TRACKS = 8;
constexpr uint32_t VID_MAX_RECTS = 4096;
