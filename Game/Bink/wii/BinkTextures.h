#pragma once
// The texture set of a video: the kit's frame buffers as textures of the
// pipe over the image-space effects' full-screen target, and their drawing.

#include "Console/Kits/Video/VideoKit.h"

class Texture;

struct BINKTEXTURESET
{
    BINKFRAMEBUFFERS bink_buffers;
    Texture* textures[BINKMAXFRAMEBUFFERS] = {};
    unsigned char* base_ptr = nullptr;
    unsigned framesize = 0; // bytes of one frame buffer's planes
    bool drawing = false;
};

// Lays the frame buffers out in the borrowed target's memory and makes their
// textures; false when the layout is wider than 1024 or does not fit.
bool Create_Bink_textures(BINKTEXTURESET* set);
// One quad of width x xScale by height x yScale at the offsets (frame-buffer
// pixels), blended with the alpha as a byte; a non-zero `premultiply` also
// scales the colour by it.
void Draw_Bink_textures(BINKTEXTURESET* set, unsigned width, unsigned height, int premultiply, float x, float y,
                        float xScale, float yScale, float alpha);
// Drops the textures; the memory belongs to the image-space effects.
void Free_Bink_textures(BINKTEXTURESET* set);
// 255 at or above 0.99, 0 at or below 0.01, else 255 x alpha + 0.5 truncated.
unsigned char BinkAlphaByte(float alpha);
