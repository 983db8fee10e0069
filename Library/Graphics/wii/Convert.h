#pragma once
// Engine enumerations and matrices in the graphics pipe's terms.

#include "Console/GX/GX.h"
#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/Graphics/GraphicsTypes.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/RenderStates.h"

struct Color;
class Matrix4;

class Convert
{
public:
    static GXPrimitive ConvertPrimitiveType(PrimitiveType type);
    static GXAttr ConvertUsage(AttributeUsage usage, int usageIndex);
    static GXCompCnt CalcComponents(AttributeUsage usage);
    static GXCompType ConvertType(AttributeUsage usage, AttributeType type);
    static GXTexFmt ConvertFormat(ImageFormat format);
    static GXCITexFmt ConvertCIFormat(ImageFormat format);
    static GXColor ConvertColor(const Color& color);
    // A8R8G8B8 to the pipe's R, G, B, A order.
    static GXColor ConvertColor(uint32_t argb);
    static GXTevColorArg ConvertColorArgument(int argument);
    static GXTevAlphaArg ConvertAlphaArgument(int argument);
    static GXAnisotropy ConvertAnisotropy(int anisotropy);
    // The transpose, rows 0-2 (3 x 4) or whole.
    static void ConvertMatrix(const Matrix4& matrix, float (&out)[3][4]);
    static void ConvertMatrix(const Matrix4& matrix, float (&out)[4][4]);
    // Row-vector, +Z forward perspective to the pipe's column-vector, -Z form.
    static void ConvertPerspectiveMatrix(const Matrix4& matrix, float (&out)[4][4]);
};
