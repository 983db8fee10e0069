/*
 * Makes seed inputs for effect and weapon settings: text blocks, binary records of the same
 * settings, technique parameter strings and saved fader states. Helpers hold a fixed template and
 * take just the values that vary, and the Make functions combine their results into named blobs.
 * Text helpers take their values as strings, so a seed can hold nan or a number too large for its
 * type. The text and binary helpers for one block list the same fields in the same order, so a
 * change to one usually needs the same change in the other.
 */
#include "tools/Builders/VisualFxSeeds.h"

#include "tools/Builders/BigEndianWriter.h"
#include "tools/Builders/BnsWriter.h"

#include <cstdint>
#include <limits>
#include <string>

namespace
{

// The particle system and the band are nested inside the EnergyTransfer block, and the two closing
// braces at the end belong to the band and to that outer block. The spawn time is a key of the
// outer block, not of the particle system.
std::string BandText(const char* sides, const char* segments, const char* spawnTime)
{
    return std::string("[EnergyTransfer] \"Band\"\n{\n") +
           "class type: \"FastParticleSystem\"\n[FastParticleSystem] \"Particles\"\n{\n"
           "\"autoGenerateParticles\" 0\n\"numParticles\" 64\n}\n"
           "\"Fade In Time\" 1.5\n\"Particle Spawn Time\" " +
           spawnTime +
           "\n[Band] \"Unknown\"\n{\n"
           "\"Texture\" \"\"\n\"Texture Repeat\" 2\n\"Radius\" 0.02\n\"Sides\" " +
           sides + "\n\"Segments\" " + segments +
           "\n\"Color\" 1.0 1.0 1.0 1.0\n\"Damage color\" 1.0 0.0 0.0 1.0\n}\n}\n";
}

// The image space's level block: the HDR section's keys.
std::string ImageSpaceLocalText(const char* enabled, const char* inner, const char* threshold)
{
    // The inner colour is passed as one string of four numbers, so a seed can spoil a single
    // component, as limits.txt does with nan.
    return std::string("OBJECT START\nclass type: \"LocalParameters\"\n[LocalParameters] \"VisualFx|ImageSpaceLocal\"\n{\n"
                       "[HDR] \"VisualFx|ImageSpaceLocal\"\n{\n\"Enabled\" ") +
           enabled + "\n\"Inner bloom color\" " + inner +
           "\n\"Middle bloom color\" 1.000000 0.950000 0.850000 0.250000\n"
           "\"Outer bloom color\" 1.000000 0.850000 0.700000 0.150000\n\"Brightness Threshold\" " +
           threshold + "\n}\n}\n\n";
}

std::string ImageSpaceGlobalText(const char* strength, const char* opacity)
{
    // Shake strength and opacity vary; motion blur and the sensing values are fixed, and
    // ImageSpaceGlobalBytes repeats them as 0.5, 1 and the same colour.
    return std::string("OBJECT START\nclass type: \"GlobalParameters\"\n[GlobalParameters] \"VisualFx|ImageSpaceGlobal\"\n"
                       "{\n[Screen Shake] \"VisualFx|ImageSpaceGlobal\"\n{\n\"Turn on globally\" 1\n\"Shake strength\" ") +
           strength + "\n\"Shake Opacity\" " + opacity +
           "\n\"Motion Blur Intensity [0, 1]\" 0.500000\n}\n[Sensing effect] \"VisualFx|ImageSpaceGlobal\"\n{\n"
           "\"Fog skydome on sensing\" 1\n\"Skydome color\" 0.300000 0.300000 0.400000 1.000000\n}\n}\n\n";
}

// A sensing block under its member name; the level's ("SensingFx") carries
// the overwrite flag.
std::string SensingText(const char* member, const char* overwrite, const char* timeToFade, const char* layers)
{
    std::string text = std::string("OBJECT START\nclass type: \"VisualFxSensingParams\"\n[VisualFxSensing] \"") +
                       member + "\"\n{\n";
    // A null overwrite leaves the key out, which is the form used for the global block. The test
    // is also needed because appending a null pointer to a string is undefined.
    if (overwrite != nullptr)
        text += std::string("\"Overwrite Global Params\" ") + overwrite + "\n";
    text += std::string("\"Time to fade\" ") + timeToFade + "\n";
    text += std::string("[Misc] \"") + member +
            "\"\n{\n\"Desaturation\" 0.600000\n\"Render Eye Normal\" 1\n\"Eye Factor Normal\" 0.100000\n"
            "\"Eye Radius Normal\" 1.000000\n\"Eye Ovality Normal\" 1.000000\n\"Render Eye Sensing\" 1\n"
            "\"Eye Factor Sensing\" 0.300000\n\"Eye Radius Sensing\" 0.800000\n\"Eye Ovality Sensing\" 0.000000\n"
            "\"Render Player\" 0\n\"Enemy Factor Normal\" 1.000000\n\"Enemy Factor Sensing\" 0.500000\n"
            "\"Enemy Trans Normal\" 1.000000\n\"Enemy Trans Sensing\" 0.400000\n\"Enemy Distort Normal\" 1.000000\n"
            "\"Enemy Distort Sensing\" 2.000000\n}\n";
    text += std::string("[Screen Flash] \"") + member +
            "\"\n{\n\"Fade In Time\" 0.100000\n\"Stay Time\" 0.100000\n\"Fade Out Time\" 0.200000\n"
            "\"Fade Color\" 1.000000 1.000000 1.000000 0.800000\n}\n";
    text += std::string("[Fog] \"") + member +
            "\"\n{\n\"Fog Enabled\" 1\n\"Fog Color\" 0.100000 0.100000 0.200000 1.000000\n\"Fog Start\" 2.000000\n"
            "\"Fog End\" 25.000000\n\"Skydome Color\" 0.300000 0.300000 0.300000 1.000000\n}\n";
    // The layer count is text here, so that limits.txt can pass 4294967295, which does not fit the
    // int32_t of SensingBytes. The final two braces close the noise block and the whole object.
    text += std::string("[Noise] \"") + member + "\"\n{\n\"Noise Scale\" 2.800000\n\"Noise Layers\" " + layers +
            "\n\"Noise Intensity Normal\" 0.000000\n\"Noise Intensity Sensing\" 0.200000\n"
            "\"Noise Filtering\" 1\n\"Noise Change Time\" 0.060000\n}\n}\n\n";
    return text;
}

// The values of a binary record, then its end marker.
constexpr uint32_t kSeedObjectEnd = 0xDEAD0123u;

// Writes red, green, blue, alpha as four floats and returns the writer, so that more values can be
// chained on.
BigEndianWriter& SeedColor(BigEndianWriter& w, float r, float g, float b, float a)
{
    return w.F32(r).F32(g).F32(b).F32(a);
}

// Binary twin of ImageSpaceLocalText: the flag as one byte, three colours, the threshold and the
// end marker, so 1 + 48 + 4 + 4 = 57 bytes. Of the inner colour just the alpha can vary.
std::vector<unsigned char> ImageSpaceLocalBytes(bool enabled, float innerAlpha, float threshold)
{
    BigEndianWriter w;
    w.U8(enabled ? 1 : 0);
    SeedColor(w, 1.0f, 1.0f, 1.0f, innerAlpha);
    SeedColor(w, 1.0f, 0.95f, 0.85f, 0.25f);
    SeedColor(w, 1.0f, 0.85f, 0.7f, 0.15f);
    w.F32(threshold).U32(kSeedObjectEnd);
    return w.Take();
}

std::vector<unsigned char> ImageSpaceGlobalBytes(float strength, float opacity)
{
    // "Turn on globally" is never stored.
    BigEndianWriter w;
    // Strength, opacity, motion blur intensity, then the flag for the fog skydome, in the order of
    // the text form.
    w.F32(strength).F32(opacity).F32(0.5f).U8(1);
    SeedColor(w, 0.3f, 0.3f, 0.4f, 1.0f);
    w.U32(kSeedObjectEnd);
    return w.Take();
}

// Binary twin of SensingText. There are no keys, so a field is known by its position alone, and
// one value added or left out shifts those behind it.
std::vector<unsigned char> SensingBytes(bool level, float timeToFade, int32_t layers)
{
    BigEndianWriter w;
    // The overwrite flag exists in the level's record alone, which makes that record one byte
    // longer. Here it is always 1; the text form can also carry 0.
    if (level)
        w.U8(1);
    w.F32(timeToFade);
    // Misc: desaturation, the eye pairs (normal, then sensing), the player,
    // the enemy pairs.
    w.F32(0.6f).U8(1).F32(0.1f).F32(1.0f).F32(1.0f).U8(1).F32(0.3f).F32(0.8f).F32(0.0f).U8(0);
    // Factor, transparency key and distortion of the enemy, each as normal and then sensing: 1 and
    // 0.5, 1 and 0.4, 1 and 2.
    w.F32(1.0f).F32(0.5f).F32(1.0f).F32(0.4f).F32(1.0f).F32(2.0f);
    // Screen flash, fog, noise.
    w.F32(0.1f).F32(0.1f).F32(0.2f);
    SeedColor(w, 1.0f, 1.0f, 1.0f, 0.8f);
    // The fog's enabled flag, followed by its colour, start, end and skydome colour.
    w.U8(1);
    SeedColor(w, 0.1f, 0.1f, 0.2f, 1.0f);
    w.F32(2.0f).F32(25.0f);
    SeedColor(w, 0.3f, 0.3f, 0.3f, 1.0f);
    // Scale, layer count, normal and sensing intensity, filtering flag, change time. The layer
    // count is signed, so that -1 can be written.
    w.F32(2.8f).S32(layers).F32(0.0f).F32(0.2f).U8(1).F32(0.06f);
    w.U32(kSeedObjectEnd);
    return w.Take();
}

// The five saved faders (current, requested, change per second each):
// shake strength, shake opacity, the two additional, motion blur.
std::vector<unsigned char> FaderBytes(const float (&values)[15])
{
    // Takes an array of 15, three floats for each of five faders. A longer list does not compile,
    // while a shorter one would be filled up with zeros. Unlike the records above, this data gets
    // no end marker.
    BigEndianWriter w;
    for (float v : values)
        w.F32(v);
    return w.Take();
}

// Wraps the shared keys in a nested RangedWeapon block and puts the weapon's own keys after it,
// inside the outer block. The own text must be empty or end in a newline, since the closing brace
// follows it directly.
std::string WeaponText(const char* type, const char* magazine, const char* range, const char* own)
{
    return std::string("[") + type + "] \"Unknown\"\n{\n[RangedWeapon] \"Unknown\"\n{\n\"ShotSpeed\" 6\n\"Range\" " +
           range + "\n\"magazin size\" " + magazine +
           "\n\"shot cooldown time\" 0\n\"magazin regenerate time\" 0.5\n\"muzzle flash color\" 1 1 0.2 1\n}\n" + own +
           "}\n";
}

} // namespace

// The first seed joins five weapons and a quad damage block in one text. The others stretch the
// numbers: a magazine of 100000 or -3, a range of 1e30, 0 or -5, 1000 projectiles, a flying speed
// of 0 and a negative minimum time.
std::vector<NamedBlob> MakeWeaponSettingsSeeds()
{
    const std::string quad = "[QuadDamageEffect] \"Unknown\"\n{\n\"Texture\" \"\"\n\"Direction\" 1 1\n}\n";
    return {TextBlob("weapons.txt", WeaponText("PickAxe", "1", "10", "") + WeaponText("Zapper", "4", "12", "") +
                                        WeaponText("Gun", "5", "15", "") +
                                        WeaponText("Shotgun", "3", "8", "\"SpreadAngle\" 0.26\n\"Projectile count\" 7\n") +
                                        WeaponText("Grabber", "1", "10", "\"flyingBackSpeed\" 30\n\"mminimumHitRange\" 0.5\n") +
                                        quad),
            TextBlob("huge.txt", WeaponText("Gun", "100000", "1e30", "") +
                                     WeaponText("Shotgun", "-3", "0", "\"Projectile count\" 1000\n")),
            TextBlob("grabber.txt", WeaponText("Grabber", "2", "-5", "\"flyingBackSpeed\" 0\n\"minimumFlyingTime\" -1\n"))};
}

// From an ordinary band of 2 sides and 25 segments down to 1 side with 2 segments, and then to 0
// sides, 1 segment and a spawn time of 0.
std::vector<NamedBlob> MakeEnergyBandSeeds()
{
    return {TextBlob("band.txt", BandText("2", "25", "0.01")), TextBlob("flat.txt", BandText("1", "2", "0.05")),
            TextBlob("degenerate.txt", BandText("0", "1", "0"))};
}

std::vector<NamedBlob> MakeTechniqueParameterSeeds()
{
    // The first byte picks the technique (modulo 4: default, ghost, aura,
    // blend) and, divided by 200, the blend weight.
    return {TextBlob("default.txt", std::string("\xC8") + "Lightmaps=false; VertexColorLighting=true; AlphaTest=true;"),
            TextBlob("ghost.txt", std::string("\xC9") + "Color=FFFFFF80; DistortFactor=1.5; MaxOpacity=0.5;"),
            TextBlob("aura.txt", std::string("\xCA") + "DistortFactor=0.5; Opacity=1.5;"),
            TextBlob("blend.txt", std::string("\xCB") + "Color=336699CC; ZWrite=false; Desaturation=2; Alpha Test=false;")};
}

std::vector<NamedBlob> MakeImageSpaceSettingsSeeds()
{
    std::vector<NamedBlob> seeds;
    // Settings text: level 1's look, the global maxima, the sensing blocks
    // with a level that overwrites the global one; then values past their
    // limits (a threshold above 1, a negative noise layer count, a fade
    // rate of 0, NaN).
    seeds.push_back(TextBlob("level.txt", ImageSpaceLocalText("1", "1.000000 1.000000 1.000000 0.350000", "0.600000") +
                                              SensingText("SensingFx", "1", "2.000000", "3")));
    seeds.push_back(TextBlob("global.txt", ImageSpaceGlobalText("4.000000", "0.700000") +
                                               SensingText("SensingFx|Global", nullptr, "1.000000", "3")));
    // 4294967295 is the largest unsigned 32-bit value; as a signed one the same bits mean -1, the
    // count used in the block before it.
    seeds.push_back(TextBlob("limits.txt", ImageSpaceLocalText("1", "2.000000 -1.000000 nan 1.500000", "3.000000") +
                                               ImageSpaceGlobalText("-2.000000", "nan") +
                                               SensingText("SensingFx|Global", nullptr, "0.000000", "-1") +
                                               SensingText("SensingFx", "0", "0.000000", "4294967295")));
    // Binary settings of the same blocks.
    {
        // Each file gets its own writer in its own scope. This one repeats the values of level.txt
        // and global.txt, such as threshold 0.6, shake strength 4 and fade times 2 and 1, so both
        // formats describe the same settings.
        BnsWriter writer;
        writer.AddRawRecord("LocalParameters", "VisualFx|ImageSpaceLocal", false, ImageSpaceLocalBytes(true, 0.35f, 0.6f));
        writer.AddRawRecord("GlobalParameters", "VisualFx|ImageSpaceGlobal", false, ImageSpaceGlobalBytes(4.0f, 0.7f));
        writer.AddRawRecord("VisualFxSensingParams", "SensingFx|Global", false, SensingBytes(false, 1.0f, 3));
        // The level flag has to go with the member name: true for SensingFx, false for the global
        // block, or the record would carry one byte too many or too few.
        writer.AddRawRecord("VisualFxSensingParams", "SensingFx", false, SensingBytes(true, 2.0f, 3));
        seeds.emplace_back("blocks.bns", writer.Finish());
    }
    {
        // Keeps some of the excesses of limits.txt in binary form: an alpha of 1.5, a threshold of
        // 3, a fade time of 0 and -1 layers.
        BnsWriter writer;
        writer.AddRawRecord("LocalParameters", "VisualFx|ImageSpaceLocal", false, ImageSpaceLocalBytes(true, 1.5f, 3.0f));
        writer.AddRawRecord("VisualFxSensingParams", "SensingFx|Global", false, SensingBytes(false, 0.0f, -1));
        seeds.emplace_back("limits.bns", writer.Finish());
    }
    // The saved faders: a shake fading in, and values no save should hold.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In threes: strength goes from 0.2 to 1 at 0.5 per second, which takes 1.6 seconds; opacity
    // from 0.1 to 0.8 at 0.25; two faders rest at 0; motion blur falls from 0.3 to 0 in 2 seconds,
    // hence its negative rate.
    seeds.emplace_back("faders.sav", FaderBytes({0.2f, 1.0f, 0.5f, 0.1f, 0.8f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 0.3f, 0.0f, -0.15f}));
    // Besides infinities, NaN and huge numbers, the fourth fader has a target of -5 but a rate of
    // 0, and the fifth already stands at its target with an infinite rate.
    seeds.emplace_back("wild.sav", FaderBytes({inf, -inf, nan, 1e30f, -1e30f, 1e30f, nan, nan, nan, 5.0f, -5.0f, 0.0f,
                                               2.0f, 2.0f, inf}));
    return seeds;
}
