#pragma once
// A colour as four floats, nominally 0..1. Integer forms take 0-255 channels.

struct Color
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    // Opaque black.
    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}
    Color(int r, int g, int b);
    Color(int r, int g, int b, int a);

    void Set(float r, float g, float b, float a);
    // Red, green and blue from 0-255 channels; alpha unchanged.
    void Set(int r, int g, int b);
    void Set(int r, int g, int b, int a);
    void SetAlpha(float a);
    void SetAlpha(int a);

    // Channel-wise, each result clamped to [0, 1].
    Color operator+(const Color& other) const;
    Color& operator+=(const Color& other);
    Color operator*(float factor) const;
    Color& operator*=(float factor);
    // Each channel becomes max(min, min(max, channel)): the lower bound wins.
    void Clamp(float min, float max);

    bool operator==(const Color& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
    bool operator!=(const Color& other) const { return !(*this == other); }

    static const Color WHITE;
    static const Color BLACK;
    static const Color RED;
    static const Color GREEN;
    static const Color BLUE;
    static const Color YELLOW;
    static const Color MAGENTA;
    static const Color CYAN;
};

class ColorUtil
{
public:
    // 0.212671 red + 0.71516 green + 0.072169 blue; alpha ignored.
    static float GetLuminance(const Color& color);
    // Moves red, green and blue toward the luminance by amount (0 keeps, 1 grey).
    static void Desaturate(Color& color, float amount);
};
