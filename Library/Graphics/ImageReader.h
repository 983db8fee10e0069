#pragma once
// Picks the image loader by the file's extension: ".tga" 1, ".wii" 2,
// ".pc" 3, ".timg" 4, ".tpl" 5 (compared without regard to case); 0 for a
// name without a dot, a name whose only dot is its first character, and
// anything else. Types 2 and 3 have no reader.

#include "Library/Base/Singleton.h"

#include <vector>

class Image;

class ImageReader : public Singleton<ImageReader>
{
public:
    enum Type
    {
        TYPE_UNKNOWN = 0,
        TYPE_TGA = 1,
        TYPE_WII = 2,
        TYPE_PC = 3,
        TYPE_TIMG = 4,
        TYPE_TPL = 5,
    };

    static int GetImageFormat(const char* name);
    // A new image the caller owns, or null.
    Image* ReadImage(const char* name);
    // The image in memory, typed by the name; a TPL is read from the named
    // file itself.
    Image* ReadImage(unsigned char* data, unsigned size, const char* name);
    // A TIMG file in place (see TimgLoader::InterpretImages).
    bool InterpretImages(unsigned char* data, unsigned size, std::vector<Image*>& images, int& groupCount,
                         const char* name = nullptr);
};
