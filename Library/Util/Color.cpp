/*
 * Implements colour arithmetic on float channels. Integer overloads convert through Channel, and
 * the compound operators reuse the plain ones, so both clamp alike. Constructors, Set and SetAlpha
 * store values unclamped.
 */
#include "Library/Util/Color.h"

namespace
{

float Channel(int value)
{
    // The argument type selects the scale: SetAlpha(255) and SetAlpha(1.0f) both mean opaque, but
    // SetAlpha(1) is 1/255, about 0.004.
    return static_cast<float>(value) / 255.0f;
}

// The same result as Math::Clamp(value, 0, 1).
float ClampChannel(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

// The float constructor is constexpr, so these constants are ready before any dynamic
// initialisation that might use them.
const Color Color::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color Color::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color Color::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color Color::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color Color::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const Color Color::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const Color Color::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const Color Color::CYAN(0.0f, 1.0f, 1.0f, 1.0f);

Color::Color(int r, int g, int b) : red(Channel(r)), green(Channel(g)), blue(Channel(b)), alpha(1.0f) {}

Color::Color(int r, int g, int b, int a)
    : red(Channel(r)), green(Channel(g)), blue(Channel(b)), alpha(Channel(a))
{
}

void Color::Set(float r, float g, float b, float a)
{
    red = r;
    green = g;
    blue = b;
    alpha = a;
}

void Color::Set(int r, int g, int b)
{
    red = Channel(r);
    green = Channel(g);
    blue = Channel(b);
}

void Color::Set(int r, int g, int b, int a)
{
    Set(r, g, b);
    alpha = Channel(a);
}

void Color::SetAlpha(float a)
{
    alpha = a;
}

void Color::SetAlpha(int a)
{
    alpha = Channel(a);
}

Color Color::operator+(const Color& o) const
{
    return Color(ClampChannel(red + o.red), ClampChannel(green + o.green), ClampChannel(blue + o.blue),
                 ClampChannel(alpha + o.alpha));
}

Color& Color::operator+=(const Color& o)
{
    *this = *this + o;
    return *this;
}

Color Color::operator*(float f) const
{
    return Color(ClampChannel(red * f), ClampChannel(green * f), ClampChannel(blue * f), ClampChannel(alpha * f));
}

Color& Color::operator*=(float f)
{
    *this = *this * f;
    return *this;
}

void Color::Clamp(float min, float max)
{
    auto clamp = [&](float v)
    {
        // With min 0.8 and max 0.2, a channel of 0.5 is first cut to 0.2 and then raised to 0.8.
        const float upper = max < v ? max : v;
        return min > upper ? min : upper;
    };
    red = clamp(red);
    green = clamp(green);
    blue = clamp(blue);
    alpha = clamp(alpha);
}

float ColorUtil::GetLuminance(const Color& c)
{
    // The weights add up to about 1, so a grey colour keeps its own level as its luminance.
    return 0.212670997f * c.red + 0.715160012f * c.green + 0.0721689984f * c.blue;
}

void ColorUtil::Desaturate(Color& c, float amount)
{
    // Taken once before any channel changes, since the later channels would otherwise blend toward
    // a shifted grey. Pure red with amount 0.5 becomes about (0.606, 0.106, 0.106).
    const float l = GetLuminance(c);
    c.red = (1.0f - amount) * c.red + amount * l;
    c.green = (1.0f - amount) * c.green + amount * l;
    c.blue = (1.0f - amount) * c.blue + amount * l;
}
