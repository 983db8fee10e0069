/*
 * Routes image loading to the TGA, TIMG or TPL loader by the name alone; the bytes are not
 * inspected to find the type. Data in memory is wrapped in a MemFile for the first two, while
 * InterpretImages skips the type check and goes straight to the TIMG loader.
 */
#include "Library/Graphics/ImageReader.h"

#include "Library/File/MemFile.h"
#include "Library/Graphics/TGALoader.h"
#include "Library/Graphics/TimgLoader.h"
#include "Library/Graphics/TplLoader.h"

#include <cstring>
#include <strings.h>

int ImageReader::GetImageFormat(const char* name)
{
    if (!name)
        return TYPE_UNKNOWN;
    // The last dot counts, so "a.b.tga" is a TGA, while "dir.x/name" yields ".x/name" and stays
    // unknown.
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name)
        return TYPE_UNKNOWN;
    // No entry is a prefix of another, so their order does not affect the match; a new extension
    // should keep that true.
    static const struct
    {
        const char* extension;
        int type;
    } types[] = {{".tga", TYPE_TGA}, {".wii", TYPE_WII}, {".pc", TYPE_PC}, {".timg", TYPE_TIMG}, {".tpl", TYPE_TPL}};
    // Over the length of each candidate: "a.tga1" (a mip level file) is a TGA.
    for (const auto& candidate : types)
        if (strncasecmp(dot, candidate.extension, std::strlen(candidate.extension)) == 0)
            return candidate.type;
    return TYPE_UNKNOWN;
}

Image* ImageReader::ReadImage(const char* name)
{
    switch (GetImageFormat(name))
    {
    case TYPE_TGA:
        return TGALoader::Instance().ReadImage(name);
    case TYPE_TIMG:
        return TimgLoader::Instance().ReadImage(name);
    case TYPE_TPL:
        return TplLoader::Instance().ReadImage(name);
    default:
        return nullptr;
    }
}

Image* ImageReader::ReadImage(unsigned char* data, unsigned size, const char* name)
{
    const int type = GetImageFormat(name);
    // Decided before the data is checked, so a TPL loads even when data is null.
    if (type == TYPE_TPL)
        return TplLoader::Instance().ReadImage(name);
    if (type != TYPE_TGA && type != TYPE_TIMG)
        return nullptr;
    MemFile file;
    if (!data || !file.OpenMemory(data, static_cast<int>(size), nullptr))
        return nullptr;
    // The file is a local that is closed right after, so the loader has to finish reading within
    // this call.
    Image* image = type == TYPE_TGA ? TGALoader::Instance().ReadImage(&file) : TimgLoader::Instance().ReadImage(&file);
    file.Close();
    return image;
}

bool ImageReader::InterpretImages(unsigned char* data, unsigned size, std::vector<Image*>& images, int& groupCount,
                                  const char* name)
{
    return TimgLoader::Instance().InterpretImages(data, size, images, groupCount, name);
}
