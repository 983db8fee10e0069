#pragma once
// The level's texture index "gimgtimg.str": for every GIMG file the textures
// it uses, so that they can be read ahead. Each texture name carries a
// 16-bit counter slot just before it (0 in the file): the number of loaded
// models that asked for the texture. The file is outside input: a table
// whose entries, records or names do not fit is dropped, reported.

#include "Library/Util/String.h"

#include <vector>

class GimgTextureInfo
{
public:
    GimgTextureInfo() = default;
    virtual ~GimgTextureInfo();
    GimgTextureInfo(const GimgTextureInfo&) = delete;
    GimgTextureInfo& operator=(const GimgTextureInfo&) = delete;

    // Drops any previous table; a missing or empty file leaves none.
    void Load(const char* path);
    // Host addition (tests, fuzzing): the table from memory; false when refused.
    bool LoadFromMemory(const unsigned char* data, unsigned size, const char* name);
    void Unload();
    bool IsLoaded() const { return infoBuffer != nullptr; }

    // Appends the texture names of the model file and their counter slots;
    // nothing when no table is loaded or the model is not listed.
    void GetTextures(const char* modelPath, std::vector<const char*>& names,
                     std::vector<unsigned short*>& slots) const;
    // The first entry with the hash, -1 if none.
    static int BinarySearch(const unsigned char* entries, unsigned stride, unsigned count, unsigned hash);

private:
    bool Validate(const char* name) const;
    // Appends a record's textures.
    void AppendRecord(unsigned textureCountOffset, std::vector<const char*>& names,
                      std::vector<unsigned short*>& slots) const;

    unsigned char* infoBuffer = nullptr;
    unsigned size = 0;
};
