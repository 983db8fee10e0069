#pragma once
// A target the frame buffer can be drawn to or copied into. Least form: its
// size only; the rendering core adds the texture.

class RenderTarget
{
public:
    RenderTarget() = default;
    RenderTarget(int width_, int height_) : width(width_), height(height_) {}
    virtual ~RenderTarget() = default;

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void SetSize(int width_, int height_)
    {
        width = width_;
        height = height_;
    }

private:
    int width = 1024;
    int height = 576;
};
