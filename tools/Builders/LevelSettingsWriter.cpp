/*
 * Builds level settings text by appending to one string member, text, which the public block
 * methods share. A block method starts with Begin for the header lines, calls Open, writes its
 * keys and ends with Close; the typed key methods all turn their value into text and hand it to
 * Key. Blocks nest by calling Open again before Close, and nothing here counts the braces, so a
 * new method has to pair them itself. Blocks stand in the output in the order of the calls, and a
 * second call adds to the text instead of replacing it.
 */
#include "tools/Builders/LevelSettingsWriter.h"

#include <cstdio>

namespace
{
// Serves patterns of one to four numbers: printf ignores surplus arguments, so the zero defaults
// do no harm when the pattern names fewer. Floats widen to double on the way in, which is what %f
// expects. A result over 159 characters is cut there and still ends in a NUL.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c, d);
    return buffer;
}
} // namespace

// The header has no closing counterpart, since braces start with Open. The name goes into the '#'
// line alone, which is why callers pass it to Open again.
void LevelSettingsWriter::Begin(bool dynamic, const std::string& className, const std::string& name)
{
    text += "# ------------------------------------------------ " + name + "\n";
    text += dynamic ? "DYNAMIC OBJECT START\n" : "OBJECT START\n";
    text += "class type: \"" + className + "\"\n";
}

void LevelSettingsWriter::Open(const std::string& type, const std::string& name)
{
    // Open("Fog", "Level Settings") gives the line [Fog] "Level Settings" and then a line with the
    // opening brace.
    text += "[" + type + "] \"" + name + "\"\n{\n";
}

void LevelSettingsWriter::Close()
{
    text += "}\n\n";
}

void LevelSettingsWriter::Key(const std::string& key, const std::string& value)
{
    // The value is written bare, so a caller that needs quotes adds them first, as String does.
    text += "\"" + key + "\" " + value + "\n";
}

void LevelSettingsWriter::String(const std::string& key, const std::string& value)
{
    // Nothing is escaped: a double quote inside the value would end the quoted text early.
    Key(key, "\"" + value + "\"");
}

void LevelSettingsWriter::Int(const std::string& key, int value)
{
    Key(key, std::to_string(value));
}

void LevelSettingsWriter::Bool(const std::string& key, bool value)
{
    Key(key, value ? "1" : "0");
}

void LevelSettingsWriter::Float(const std::string& key, float value)
{
    // %f keeps six decimals: 0.9796 becomes 0.979600, and a value below half a millionth becomes
    // zero.
    Key(key, Format("%f", value));
}

void LevelSettingsWriter::Vector(const std::string& key, const Vector3& v)
{
    Key(key, Format("%f %f %f", v.x, v.y, v.z));
}

void LevelSettingsWriter::ColorKey(const std::string& key, const Color& c)
{
    Key(key, Format("%f %f %f %f", c.red, c.green, c.blue, c.alpha));
}

void LevelSettingsWriter::QuaternionKey(const std::string& key, const Quaternion& q)
{
    Key(key, Format("%f %f %f %f", q.x, q.y, q.z, q.w));
}

void LevelSettingsWriter::GameElementKeys(const std::string& name)
{
    // Opens and closes a block of its own, so it must be called while the caller's block is open
    // and leaves that one open for further keys.
    Open("GameElement", name);
    Bool("Enabled", true);
    Bool("Visible", true);
    Close();
}

void LevelSettingsWriter::Level(const LevelValues& v)
{
    Begin(false, "Level", v.name);
    Open("Level", v.name);
    String("Collision File", v.collisionFile);
    Open("Fog", v.name);
    Bool("Use fog", v.useFog);
    Int("Wii Fog Mode", v.wiiFogMode);
    Float("Wii Fog Start", v.wiiFogStart);
    Float("Wii Fog End", v.wiiFogEnd);
    ColorKey("Wii Fog Color", v.wiiFogColor);
    Int("PC Fog Mode", v.pcFogMode);
    Float("PC Fog Start", v.pcFogStart);
    Float("PC Fog End", v.pcFogEnd);
    Float("PC Fog Density", v.pcFogDensity);
    ColorKey("PC Fog Color", v.pcFogColor);
    Close();
    // The Close above ended the Fog block, so these keys belong to the Level block again; moving
    // them up would put them into Fog.
    Float("Near Plane", v.nearPlane);
    Float("Far Plane", v.farPlane);
    ColorKey("Background Color", v.backgroundColor);
    Float("Default DepthBias Factor", v.depthBiasFactor);
    Open("PVS", v.name);
    Int("Memory Limit PC", v.memoryLimitPcMib);
    Int("Memory Limit Wii", v.memoryLimitWiiMib);
    Close();
    Open("PolyCount", v.name);
    Int("Limit PC", v.polyLimitPc);
    Int("Limit Wii", v.polyLimitWii);
    Close();
    Open("Default Shadow", v.name);
    Vector("Light Direction", v.lightDirection);
    ColorKey("Shadow Color", v.shadowColor);
    Int("Filter Samples", v.filterSamples);
    Float("Blur Factor", v.blurFactor);
    Close();
    Open("Water Settings", v.name);
    Int("Max VertexAlpha", v.waterMaxAlpha);
    Int("Calc Interval", v.waterCalcInterval);
    Float("Fresnel Scale", v.fresnelScale);
    Float("Fresnel Bias", v.fresnelBias);
    String("Wii Refract Texture", v.refractTexture);
    Bool("Skydome available", v.skydomeAvailable);
    Close();
    Float("Loading Screen Fading Time", v.loadingScreenFadingTime);
    Close();
}

void LevelSettingsWriter::Sector(const std::string& name, const std::vector<std::string>& collisionModels,
                                 int count)
{
    // With two names, -1 gives 3 and an empty list gives 1. Another count is written unchanged,
    // even if it disagrees with the list.
    const int written = count == -1 ? static_cast<int>(collisionModels.size()) + 1 : count;
    Begin(true, "Sector", name);
    Open("Sector", name);
    Int("ColModelCount", written);
    // The loop follows the list and not the written count, so a count of 0 still leaves the names
    // in the block, numbered from 0.
    for (size_t i = 0; i < collisionModels.size(); ++i)
        String("CollisionModelName " + std::to_string(i), collisionModels[i]);
    Close();
}

void LevelSettingsWriter::Portal(const std::string& name, const Vector3& position, const Quaternion& rotation,
                                 const Vector3& size)
{
    Begin(true, "Portal", name);
    Open("Portal", name);
    GameElementKeys(name);
    Vector("Position", position);
    QuaternionKey("Rotation", rotation);
    Vector("Size", size);
    Close();
}

void LevelSettingsWriter::SectorGeometry(const std::string& name, const std::string& geometryFile,
                                         const std::string& textureDirectory, bool enabled)
{
    Begin(true, "SectorGeometry", name);
    Open("SectorGeometry", name);
    String("Geometry File", geometryFile);
    String("Texture Directory", textureDirectory);
    Bool("Render BoundingBox", false);
    Bool("Enabled", enabled);
    Close();
}

void LevelSettingsWriter::StartPosition(const Vector3& position, float rotationY, const std::string& sector)
{
    Begin(false, "StartPosition", "Start Position");
    Open("StartPosition", "Start Position");
    GameElementKeys("Start Position");
    Vector("Position", position);
    Float("Rotation Y", rotationY);
    String("Sector", sector);
    Close();
}
