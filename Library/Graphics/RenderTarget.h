#pragma once
// A target the frame buffer can be drawn to or copied into. Least form: its
// size and the texture it is drawn with; the rendering core adds the rest.

class Texture;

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
    // The texture that shows what was copied in (may be null).
    Texture* GetTexture() const { return texture; }
    void SetTexture(Texture* texture_) { texture = texture_; }

private:
    int width = 1024;
    int height = 576;
    Texture* texture = nullptr;
};
