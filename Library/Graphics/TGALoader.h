#pragma once
// Truevision TGA pictures: colour-mapped (types 1 and 9, 8-bit indices,
// 24- or 32-bit map entries, at most 256) and true-colour (types 2 and 10,
// 24 or 32 bits), plain or run-length. Colour-mapped pictures become
// FORMAT_I8 with a 256-entry PALETTEFORMAT_A8R8G8B8 palette of bytes R, G,
// B, A; true-colour ones FORMAT_A8R8G8B8 with bytes A, R, G, B. Rows come
// top first (the file's rows are reversed unless its top-left bit is set).
// Anything else, and a file that ends early, gives null.

#include "Library/Base/Singleton.h"

class File;
class Image;

class TGALoader : public Singleton<TGALoader>
{
public:
    static constexpr int MAX_SIDE = 4096;

    Image* ReadImage(File* file);
    Image* ReadImage(const char* name);
    // The picture in memory (the other two read the file into a buffer).
    Image* ReadImage(const unsigned char* data, unsigned size);
};
