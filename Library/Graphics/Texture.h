#pragma once
// A texture: shared and reference counted; the texture manager hands them
// out. Least form: its name, size, device handles and alpha flag; loading
// comes with the texture manager.

#include "Library/SmartPtr/ReferencedObject.h"
#include "Library/Util/String.h"

class Texture : public ReferencedObject
{
public:
    Texture(const char* name_, int width_, int height_) : name(name_), width(width_), height(height_) {}

    const char* GetName() const { return name.c_str(); }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void SetSize(int width_, int height_)
    {
        width = width_;
        height = height_;
    }

    // The device texture (and a second one over the same memory), or null.
    void* handle = nullptr;
    void* additionalHandle = nullptr;
    // The picture has meaningful alpha (decides the render mask's passes).
    bool useAlpha = false;

private:
    String name;
    int width;
    int height;
};
