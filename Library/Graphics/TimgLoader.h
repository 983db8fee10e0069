#pragma once
// The engine's own texture container, used in place: InterpretImages only
// records where each image's palette and pixels lie in the loaded file.
//
// Layout (big-endian): magic 0xAEFE0001/2/3 (version 1-3); version 3 a
// group-count byte; per group an image-count byte, 23-byte image headers
// (width, height, stride u32; format, palette format, flags u8; palette
// size, pixel size u32), the palettes (each followed by 16 identity bytes),
// a pad-count byte and that many bytes, then the pixels of each image
// padded to the next multiple of 32 bytes.
//
// Every count, size and offset is checked against the buffer's length; a
// bad file is refused with a message naming it. One parse at a time (the
// cursor lives in the singleton): callers parse on the main thread or under
// the global safe state.

#include "Library/Base/Singleton.h"
#include "Library/Graphics/Image.h"

#include <cstdint>
#include <vector>

class File;

class TimgLoader : public Singleton<TimgLoader>
{
public:
    static constexpr int MAX_IMAGES = 32;
    static constexpr unsigned HEADER_BYTES = 23;
    static constexpr unsigned PALETTE_IDENTITY_BYTES = 16;
    // The pipe's largest texture side.
    static constexpr int MAX_SIDE = 1024;

    // Appends one MemoryImage per stored image (group 0 first, each group's
    // top level first) and stores the number of groups. On failure nothing
    // is appended. The images point into the data, which must stay alive
    // and unmoved while they are used.
    bool InterpretImages(unsigned char* data, unsigned size, std::vector<Image*>& images, int& groupCount,
                         const char* name = nullptr);
    // A deep copy of the first image (the top level of group 0), or null.
    Image* ReadImage(File* file);
    Image* ReadImage(const char* name);
    static bool IsValidMagicToken(uint32_t magic) { return magic >= 0xAEFE0001u && magic <= 0xAEFE0003u; }

private:
    Image* ReadImage(File* file, const char* name);
    // Cursor operations; each fails (false) instead of leaving the buffer.
    bool ReadU32(uint32_t& value);
    bool ReadU8(uint8_t& value);
    bool Skip(unsigned n);
    // Past the padding after pixel data (to the next multiple of alignment
    // from the file start; none at the end of the file), or past a pad
    // count's bytes (readCount: read the count first).
    bool SkipPadding(bool readCount, unsigned alignment);
    bool Parse(std::vector<Image*>& images, int& groupCount, const char* name);

    unsigned char* currentData = nullptr;
    unsigned char* dataStart = nullptr;
    unsigned char* dataEnd = nullptr;
};
