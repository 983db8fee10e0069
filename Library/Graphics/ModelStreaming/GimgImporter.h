#pragma once
// Turns a GIMG file image lying in memory into a streamed model: the file's
// materials on the root, one child model per file model with its meshes.
// Vertex arrays, display lists and triangle trees are used in place (the
// image is big-endian, as the pipe reads it); the offsets of what the pipe
// reads are recorded on the root so that a moved image can be re-pointed.
//
// The image is outside input: every count, size, offset, string end,
// material index, stride and display-list command is checked against the
// buffer; a bad file leaves the model empty, with a message naming it.

#include "Library/Base/Singleton.h"

class StreamingModel;

class GimgImporter : public Singleton<GimgImporter>
{
public:
    static constexpr unsigned MAGIC_V1 = 0xAFEF0001;
    static constexpr unsigned MAGIC_V2 = 0xAFEF0002;
    static constexpr unsigned MAGIC_V3 = 0xAFEF0003;
    static constexpr unsigned MAX_TEXTURES = 8;

    // False for an unreadable magic or a damaged file (the model is then
    // left without children or materials). A version-3 image stops the
    // console.
    bool InterpretMemoryAsModel(unsigned char* data, unsigned size, StreamingModel* model, const char* texturePath);
};
