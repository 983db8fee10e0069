#pragma once
// Names a texture the frame buffer can be copied into. The graphics manager
// owns one that stands for the frame buffer itself.

#include "Library/Graphics/Image.h"

class Texture;

class RenderTarget
{
public:
    RenderTarget() = default;
    RenderTarget(int width_, int height_) : width(width_), height(height_) {}
    virtual ~RenderTarget() { Destroy(); }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Releases any previous texture, sets the size and creates the texture.
    void Create(int w, int h, ImageFormat format);
    // The same over the parent target's memory from the byte offset on
    // (FORMAT_NONE: the parent's format).
    void Create(int w, int h, RenderTarget* parent, unsigned offset, ImageFormat format);
    // Releases the texture reference.
    void Destroy();

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // Size only; the texture stays.
    void SetSize(int width_, int height_)
    {
        width = width_;
        height = height_;
    }
    // The texture that shows what was copied in (may be null).
    Texture* GetTexture() const { return texture; }
    // Tests: a texture of their own, not counted and not released.
    void SetTexture(Texture* texture_)
    {
        texture = texture_;
        ownsReference = false;
    }

    int x = 0;
    int y = 0;

private:
    Texture* texture = nullptr;
    bool ownsReference = false;
    int width = 1024;
    int height = 576;
};
