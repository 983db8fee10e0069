#pragma once
// Vertices sent straight into the command stream (2D drawing, debug lines,
// particles, effects), in the pipe's vertex format slot 1 (display lists use
// slot 0). Callers flush states and matrices before Begin, then write
// exactly the announced vertices with the pipe's vertex calls, attributes
// in the format's order.

#include "Library/Graphics/GraphicsTypes.h"

class VertexDescriptor;

// The attributes each format sends per vertex, in order.
enum ImmediateRenderFormat
{
    Vertex3f = 0,                                   // position
    Vertex3f_ColorRGBA8 = 1,                        // position, colour 0
    Vertex3f_TexCoord2f = 2,                        // position, coordinate 0
    Vertex3f_Normal3f_TexCoord2f = 3,               // position, normal, coordinate 0
    Vertex3f_ColorRGBA8_TexCoord2f = 4,             // position, colour 0, coordinate 0
    Vertex3f_Multi2ColorRGBA8_TexCoord2f = 5,       // position, colours 0-1, coordinate 0
    Vertex3f_Multi2ColorRGBA8_Multi2TexCoord2f = 6, // position, colours 0-1, coordinates 0-1
    Vertex3f_Multi2TexCoord2f = 7,                  // position, coordinates 0-1
    Vertex3f_Multi4TexCoord2f = 8,                  // position, coordinates 0-3
};

class RenderImmediate
{
public:
    static void Init() {}
    static void Exit() {}
    // Declares the format's attributes as direct; above 8 declares nothing.
    static void SetVertexFormat(ImmediateRenderFormat format);
    static void SetVertexFormat(const VertexDescriptor& descriptor);
    static void Begin(PrimitiveType type, unsigned unused, unsigned vertexCount);
    // The vertex description no longer matches the bound vertex unit: the
    // next GraphicsManager::SetVertexUnit binds again.
    static void End();

    static int vertexFmt;
    static bool beginCalled;
};
