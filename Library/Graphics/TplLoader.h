#pragma once
// The pipe's own texture files (TPL). Only compressed (CMPR) first images
// are taken: they become a packed FORMAT_DXT1 image without palette or
// alpha. Other files are refused with a message naming the file.
// The console part (binding the file's tables) is in wii/TplLoaderWii.cpp.

#include "Library/Base/Singleton.h"

class File;
class Image;

class TplLoader : public Singleton<TplLoader>
{
public:
    Image* ReadImage(File* file);
    Image* ReadImage(const char* name);
    // The file in memory, named in messages.
    Image* ReadImage(const unsigned char* data, unsigned size, const char* name);
};
