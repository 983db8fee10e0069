/*
 * Maps engine enumerations, colours and matrices to the values the GX calls take. The functions
 * keep no state and report no errors: a value without a case of its own gets the default of its
 * switch, so a new engine enumerator needs a case here or it silently becomes that default.
 */
#include "Library/Graphics/wii/Convert.h"

#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"

GXPrimitive Convert::ConvertPrimitiveType(PrimitiveType type)
{
    switch (type)
    {
    case PRIMITIVETYPE_LINELIST:
        return GX_LINES;
    case PRIMITIVETYPE_TRIANGLESTRIP:
        return GX_TRIANGLESTRIP;
    case PRIMITIVETYPE_TRIANGLEFAN:
        return GX_TRIANGLEFAN;
    case PRIMITIVETYPE_POINTS:
        return GX_POINTS;
    case PRIMITIVETYPE_QUADS:
        return GX_QUADS;
    default:
        return GX_TRIANGLES;
    }
}

GXAttr Convert::ConvertUsage(AttributeUsage usage, int usageIndex)
{
    switch (usage)
    {
    case ATTRIBUTEUSAGE_NORMAL:
        return GX_VA_NRM;
    case ATTRIBUTEUSAGE_TEXTURE:
        // The mask keeps the result within the eight texture attributes: index 9 gives GX_VA_TEX1.
        // Colours below wrap over two in the same way.
        return static_cast<GXAttr>(GX_VA_TEX0 + (usageIndex & 7));
    case ATTRIBUTEUSAGE_COLOR:
        return static_cast<GXAttr>(GX_VA_CLR0 + (usageIndex & 1));
    default:
        return GX_VA_POS;
    }
}

GXCompCnt Convert::CalcComponents(AttributeUsage usage)
{
    switch (usage)
    {
    case ATTRIBUTEUSAGE_NORMAL:
        return GX_NRM_XYZ;
    case ATTRIBUTEUSAGE_COLOR:
        return GX_CLR_RGBA;
    case ATTRIBUTEUSAGE_TEXTURE:
        return GX_TEX_ST;
    default:
        return GX_POS_XYZ;
    }
}

GXCompType Convert::ConvertType(AttributeUsage usage, AttributeType type)
{
    // Colours are handled first because their component types name whole packed layouts, not the
    // number type of one component.
    if (usage == ATTRIBUTEUSAGE_COLOR)
        return type == ATTRIBUTETYPE_U32 ? GX_RGBA8 : type == ATTRIBUTETYPE_U16 ? GX_RGB565 : GX_RGB8;
    switch (type)
    {
    case ATTRIBUTETYPE_FLOAT:
        return GX_F32;
    case ATTRIBUTETYPE_U8:
        return GX_U8;
    case ATTRIBUTETYPE_U16:
        return GX_U16;
    case ATTRIBUTETYPE_S16:
        return GX_S16;
    default:
        return GX_S8;
    }
}

GXTexFmt Convert::ConvertFormat(ImageFormat format)
{
    switch (format)
    {
    case FORMAT_R5G6B5:
        return GX_TF_RGB565;
    case FORMAT_RGB5A3:
        return GX_TF_RGB5A3;
    case FORMAT_DXT1:
        return GX_TF_CMPR;
    case FORMAT_L8:
        return GX_TF_I8;
    case FORMAT_LA8:
        return GX_TF_IA8;
    case FORMAT_L4:
        return GX_TF_I4;
    default:
        return GX_TF_RGBA8;
    }
}

GXCITexFmt Convert::ConvertCIFormat(ImageFormat format)
{
    // Anything but FORMAT_I4 counts as 8-bit indices, so the caller must already know that the
    // image is indexed.
    return format == FORMAT_I4 ? GX_TF_C4 : GX_TF_C8;
}

GXColor Convert::ConvertColor(const Color& color)
{
    // Truncates instead of rounding: 0.5 gives 127, and only a full 1.0 gives 255.
    const auto channel = [](float c) { return static_cast<uint8_t>(static_cast<int>(c * 255.0f)); };
    return GXColor{channel(color.red), channel(color.green), channel(color.blue), channel(color.alpha)};
}

GXColor Convert::ConvertColor(uint32_t argb)
{
    // Rotating left by 8 moves alpha from the top byte to the bottom: 0x80FF4020 becomes
    // 0xFF402080, so red is 0xFF and alpha 0x80.
    const uint32_t rgba = argb << 8 | argb >> 24;
    return GXColor{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                   static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
}

GXTevColorArg Convert::ConvertColorArgument(int argument)
{
    switch (argument)
    {
    case RenderStates::COMBINERARG_COLOR:
    case RenderStates::COMBINERARG_COLOR2:
        return GX_CC_RASC;
    case RenderStates::COMBINERARG_TEXTURE:
        return GX_CC_TEXC;
    case RenderStates::COMBINERARG_CONSTANT:
        return GX_CC_KONST;
    default:
        return GX_CC_CPREV;
    }
}

GXTevAlphaArg Convert::ConvertAlphaArgument(int argument)
{
    switch (argument)
    {
    case RenderStates::COMBINERARG_COLOR:
    case RenderStates::COMBINERARG_COLOR2:
        return GX_CA_RASA;
    case RenderStates::COMBINERARG_TEXTURE:
        return GX_CA_TEXA;
    case RenderStates::COMBINERARG_CONSTANT:
        return GX_CA_KONST;
    default:
        return GX_CA_APREV;
    }
}

GXAnisotropy Convert::ConvertAnisotropy(int anisotropy)
{
    return anisotropy == 2 ? GX_ANISO_2 : anisotropy == 4 ? GX_ANISO_4 : GX_ANISO_1;
}

void Convert::ConvertMatrix(const Matrix4& matrix, float (&out)[3][4])
{
    // The engine's translation in matrix[3][0..2] lands in column 3. The engine's own column 3 is
    // dropped, which loses nothing for an affine matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = matrix[c][r];
}

void Convert::ConvertMatrix(const Matrix4& matrix, float (&out)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = matrix[c][r];
}

void Convert::ConvertPerspectiveMatrix(const Matrix4& matrix, float (&out)[4][4])
{
    ConvertMatrix(matrix, out);
    // Flipping view Z and moving depth from 0..w to -w..0 changes just these two entries, provided
    // matrix[2][3] is 1. With near 1 and far 5, [2][2] = 1.25 becomes -0.25 while the offset stays
    // -1.25: the near plane gives 0.25 - 1.25 = -1 and the far plane 1.25 - 1.25 = 0.
    out[2][2] = 1.0f - out[2][2];
    out[3][2] = -out[3][2];
}
