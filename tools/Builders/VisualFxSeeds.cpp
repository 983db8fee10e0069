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

std::string WeaponText(const char* type, const char* magazine, const char* range, const char* own)
{
    return std::string("[") + type + "] \"Unknown\"\n{\n[RangedWeapon] \"Unknown\"\n{\n\"ShotSpeed\" 6\n\"Range\" " +
           range + "\n\"magazin size\" " + magazine +
           "\n\"shot cooldown time\" 0\n\"magazin regenerate time\" 0.5\n\"muzzle flash color\" 1 1 0.2 1\n}\n" + own +
           "}\n";
}

} // namespace

std::vector<NamedBlob> MakeWeaponSettingsSeeds()
{
    const std::string quad = "[QuadDamageEffect] \"QuadDamageEffect\"\n{\n\"Texture\" \"\"\n\"Direction\" 1 1\n}\n";
    return {TextBlob("weapons.txt", WeaponText("PickAxe", "1", "10", "") + WeaponText("Zapper", "4", "12", "") +
                                        WeaponText("Gun", "5", "15", "") +
                                        WeaponText("Shotgun", "3", "8", "\"SpreadAngle\" 0.26\n\"Projectile count\" 7\n") +
                                        WeaponText("Grabber", "1", "10", "\"flyingBackSpeed\" 30\n\"mminimumHitRange\" 0.5\n") +
                                        quad),
            TextBlob("huge.txt", WeaponText("Gun", "100000", "1e30", "") +
                                     WeaponText("Shotgun", "-3", "0", "\"Projectile count\" 1000\n")),
            TextBlob("grabber.txt", WeaponText("Grabber", "2", "-5", "\"flyingBackSpeed\" 0\n\"minimumFlyingTime\" -1\n"))};
}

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
