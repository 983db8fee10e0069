/*
 * Makes seed inputs for enemies, bosses and some of their parts, each set holding a text form and
 * a much shorter binary form. EnemyText builds the section that the enemy and boss texts have in
 * common. BossCorpus wraps it in the boss's own section, adds that boss's keys and pairs the text
 * with EnemyBytes. Weapon and particle seeds are put together directly. The binary forms carry
 * just a few leading values, so they are not translations of the texts.
 */
#include "tools/Builders/BossSeeds.h"

#include "tools/Builders/BigEndianWriter.h"
#include "tools/Builders/ElementSeeds.h"

#include <cstdint>
#include <string>

namespace
{

// An enemy's own section (character type as stored: the type plus one),
// its ghost entity and save keys inside.
std::string EnemyText(const std::string& name, int storedType)
{
    // The order of keys and nested sections is part of the seed. `storedType` arrives with the one
    // already added and is written as it is. Adjacent literals merge before any +, so "dead" and
    // the 0 on the next source line make one key line, and each key line ends with a newline so
    // that the next piece starts afresh.
    return SeedSectionText(
        "Enemy", name,
        "\"Character Type\" " + std::to_string(storedType) + "\n" +
            SeedSectionText("GhostEntity", name,
                            "\"life energy\" 2.000000\n\"symbols\" \"abc\"\n\"symbols rippable\" 1\n"
                            "\"symbolsRipped\" 1\n\"life\" 0.500000\n\"physicalTime\" 0.200000\n") +
            "\"Position\" 0.000000 0.000000 0.000000\n\"Rotation\" 0.000000 0.000000 0.000000 1.000000\n"
            "\"sense bone index\" 1\n\"drop incense stick\" 1\n" +
            SeedSectionText("ParameterPresets", "ParameterPresets", "\"Use Presets\" \"none\"\n") +
            SeedSectionText("Character", name, "") +
            "\"ground search up distance\" -1.000000\n\"Tutorial Mode On\" 0\n\"statusFlags\" 3\n\"dead\" "
            "0\n");
}

// The binary form's first values: no character, then the ghost entity's.
std::vector<unsigned char> EnemyBytes()
{
    BigEndianWriter w;
    // Four 4-byte values and one single byte: 17 bytes in all.
    w.S32(0).F32(0.3f).F32(2.0f).F32(0.5f).U8(0);
    const std::vector<uint8_t> bytes = w.Take();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::vector<NamedBlob> BossCorpus(const std::string& type, int storedType, const std::string& keys)
{
    // `type` fills both heading arguments of the outer section and also names the Enemy section
    // inside. The boss's own keys follow that inner section, and may be empty.
    return {TextBlob("section.txt", SeedSectionText(type, type, EnemyText(type, storedType) + keys)),
            NamedBlob("section.bns", EnemyBytes())};
}

std::string FlyingBossKeys(const std::string& type, int statues)
{
    // The first operand of + after the merged literals must be a std::string; the result of
    // SeedPointerText serves as that here.
    std::string keys = "\"intercept statue distance\" 6.000000\n\"doDriveby player distance\" 10.000000\n"
                       "\"Recharge health percent\" 30.000000\n\"Recharge time\" 4.000000\n"
                       "\"Recharge end time\" 1.000000\n" +
                       SeedPointerText("Recharge point", "Altar");
    // With 3 statues this adds Statue0, Statue1 and Statue2, which all refer to the same target
    // name, "Statue". With 0 it adds none.
    for (int i = 0; i < statues; ++i)
        keys += SeedPointerText("Statue" + std::to_string(i), "Statue");
    // The dead count is 1 whatever `statues` is. The empty section named after the type comes
    // last, so keys that a caller appends land behind it.
    return keys + "\"NumDeadStatues\" 1\n" + SeedSectionText(type, type, "");
}

} // namespace

std::vector<NamedBlob> MakeEnemySeeds()
{
    // Byte 0: the character type plus one (modulo 32), the next bit binary.
    std::vector<NamedBlob> seeds;
    // The type is stored twice, in byte 0 and in the text's character type, and the two must
    // agree: type 4 gives 5 in both. The prefixes 2, 5 and 8 are below 32, so the binary bit stays
    // clear.
    for (const int type : {1, 4, 7})
        seeds.push_back(PrefixedTextBlob("type" + std::to_string(type) + ".txt",
                                         {static_cast<unsigned char>(type + 1)},
                                         EnemyText("Enemy", type + 1)));
    // Type 4 plus one is 5, and 32 sets the binary bit, giving 37. With the 17 value bytes behind
    // it the seed is 18 bytes long.
    std::vector<unsigned char> binary = {5 + 32};
    const std::vector<unsigned char> values = EnemyBytes();
    binary.insert(binary.end(), values.begin(), values.end());
    seeds.emplace_back("type4.bns", binary);
    return seeds;
}

std::vector<NamedBlob> MakeFarmerSeeds()
{
    // Stored type 5 is character type 4, which MakeEnemySeeds also covers, there without a boss
    // section around it.
    return BossCorpus("Farmer", 5, "\"hold visible time\" 1.500000\n\"use hold attack only\" 1\n");
}

std::vector<NamedBlob> MakeClimberSeeds()
{
    // No keys of its own, so the section holds just the Enemy section. Stored type 8 is character
    // type 7.
    return BossCorpus("Climber", 8, "");
}

std::vector<NamedBlob> MakeMonkSeeds()
{
    // Stored type 2 is character type 1; again there are no further keys.
    return BossCorpus("Monk", 2, "");
}

std::vector<NamedBlob> MakeMonkRangedWeaponSeeds()
{
    // The text nests an EnemyRangedWeapon section, empty and under the same name, inside the
    // weapon's own.
    return {
        TextBlob("weapon.txt", SeedSectionText("MonkRangedWeapon", "MonkRangedWeapon",
                                               SeedSectionText("EnemyRangedWeapon", "MonkRangedWeapon", ""))),
        NamedBlob("weapon.bns", {0, 0, 0, 1})};
}

std::vector<NamedBlob> MakeCampBossSeeds()
{
    // The two respawn keys differ only in the case of their first letter and hold different
    // values, 5 and 2, so tidying the spelling would lose one of them. The minion pointers name
    // two different targets, while both shockwaves share "Wave".
    return BossCorpus(
        "CampBoss", 14,
        SeedPointerText("First minion", "Farmer1") + SeedPointerText("Second minion", "Farmer2") +
            "\"respawnTime\" 5.000000\n\"RespawnTime\" 2.000000\n" +
            SeedPointerText("Lightning Shockwave", "Wave") + SeedPointerText("Land Shockwave", "Wave"));
}

std::vector<NamedBlob> MakePassBossSeeds()
{
    // The shared flying-boss keys are all this one needs, with three statue pointers.
    return BossCorpus("PassBoss", 12, FlyingBossKeys("PassBoss", 3));
}

std::vector<NamedBlob> MakeWallbossSeeds()
{
    // The two extra keys come after the empty Wallboss section that ends the shared keys.
    return BossCorpus("Wallboss", 11,
                      FlyingBossKeys("Wallboss", 3) + "\"Max height for ground effect\" 3.000000\n"
                                                      "\"Lowest bone name\" \"spine\"\n");
}

std::vector<NamedBlob> MakeShadowBossSeeds()
{
    // Each of the three pointers has a target name of its own, and the bone index sits between the
    // first two.
    return BossCorpus("ShadowBoss", 13,
                      SeedPointerText("Barrier0", "Gate") + "\"Hit bone index\" 2\n" +
                          SeedPointerText("Melee Particles", "Sparks") +
                          SeedPointerText("SmashWave", "Wave"));
}

std::vector<NamedBlob> MakeShadowBossRangedWeaponSeeds()
{
    // One string names the outer section and the nested one, so the two cannot drift apart.
    const std::string name = "ShadowBossRangedWeapon";
    return {TextBlob("weapon.txt", SeedSectionText(name, name,
                                                   SeedSectionText("EnemyRangedWeapon", name, "") +
                                                       "\"ShotSpeed\" 8.000000\n" +
                                                       SeedPointerText("Prepare Particles", "Sparks") +
                                                       SeedPointerText("Move Particles", "Sparks") +
                                                       SeedPointerText("Hit Particles", "Sparks"))),
            NamedBlob("weapon.bns", {0x41, 0, 0, 0, 0})};
}

std::vector<NamedBlob> MakeSummitBossSeeds()
{
    // The plain keys come first, then two nested sections. The position offset is one key with
    // three numbers on its line.
    return BossCorpus(
        "SummitBoss", 15,
        "\"Attack Prop\" 0.500000\n\"Lightning Attack after Smash Prob\" 0.300000\n"
        "\"Stage1 Position Offset\" 0.000000 2.000000 0.000000\n" +
            SeedSectionText("SafeSpots", "Unknown", SeedPointerText("Spot 1", "Spot")) +
            SeedSectionText("Idle Times", "Unknown",
                            "\"Random Strafe Base\" 1.000000\n\"Random Strafe Variance\" 0.500000\n"
                            "\"After Sweep Base\" 2.000000\n\"After Sweep Variance\" 0.500000\n"));
}

std::vector<NamedBlob> MakeSummitParticleSettingsSeeds()
{
    // Four nested sections, one after another, all with "Unknown" as their second heading
    // argument. Some literals break in the middle of a key: "Suckup " and "Factor" merge into a
    // single key, so the space at the end of the first piece has to stay.
    const std::string text = SeedSectionText(
        "ParticleSettings", "ParticleSettings",
        SeedSectionText("Blades Particles", "Unknown",
                        "\"Max Ground Dist\" 3.000000\n\"Max Emit\" 40\n\"Rotation Speed\" 2.000000\n"
                        "\"Centrifugal Force\" 1.000000\n\"Max Y-Dist For Rotation\" 4.000000\n\"Suckup "
                        "Factor\" 0.500000\n"
                        "\"Suckup Max Dist XZ\" 6.000000\n\"Suckup Min Dist Y\" 0.500000\n\"Suckup Max Dist "
                        "Y\" 3.000000\n") +
            SeedSectionText("Wind Particles", "Unknown", "\"Suck Emit Number\" 4\n\"Blow Emit Number\" 6\n") +
            SeedSectionText("Smash Particles", "Unknown",
                            "\"Max Emit Time After Groundhit\" 0.500000\n\"Emit Rate\" 30.000000\n") +
            SeedSectionText("Smash Wave", "Unknown", "\"Y Distance To Ground\" 0.200000\n"));
    BigEndianWriter w;
    // Same values and order as the first three keys of the text: 3.0, 40 and 2.0. At 4 bytes each
    // the seed ends after 12 bytes.
    w.F32(3.0f).S32(40).F32(2.0f);
    const std::vector<uint8_t> binary = w.Take();
    return {TextBlob("particles.txt", text),
            NamedBlob("particles.bns", std::vector<unsigned char>(binary.begin(), binary.end()))};
}
