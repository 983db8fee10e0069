#include "tools/Builders/VisualFxSeeds.h"

#include <string>

namespace
{

std::string BandText(const char* sides, const char* segments, const char* spawnTime)
{
    return std::string("[EnergyTransfer] \"Band\"\n{\n") +
           "class type: \"FastParticleSystem\"\n[FastParticleSystem] \"Particles\"\n{\n"
           "\"autoGenerateParticles\" 0\n\"numParticles\" 64\n}\n"
           "\"Fade In Time\" 1.5\n\"Particle Spawn Time\" " + spawnTime + "\n[Band] \"Band\"\n{\n"
           "\"Texture\" \"\"\n\"Texture Repeat\" 2\n\"Radius\" 0.02\n\"Sides\" " + sides + "\n\"Segments\" " +
           segments + "\n\"Color\" 1.0 1.0 1.0 1.0\n\"Damage color\" 1.0 0.0 0.0 1.0\n}\n}\n";
}

} // namespace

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
