/*
 * Puts together fuzz seeds for level elements, props, triggers and effects, both as the settings
 * text of a level and as short runs of binary values. SeedSectionText is the base: the other text
 * helpers fill its body with keys and with whole sections, so sections nest. The Make functions
 * choose the keys and put selector bytes in front through PrefixedTextBlob, PrefixedBytes or
 * ClassSeeds, or leave them out where the target takes none. The functions keep no state between
 * calls, so their order does not matter.
 */
#include "tools/Builders/ElementSeeds.h"

#include "tools/Builders/BigEndianWriter.h"

#include <cstdint>
#include <utility>

// The body goes between the braces as it is, so it has to be empty or end in a line break;
// otherwise the closing brace lands on the last key's line. The result ends in a line break itself
// and can therefore be part of another section's body. Quotes in a name are not escaped.
std::string SeedSectionText(const std::string& type, const std::string& name, const std::string& body)
{
    return "[" + type + "] \"" + name + "\"\n{\n" + body + "}\n";
}

// Gives a complete GameElement section, with the shadow sphere nested in the middle of its keys;
// callers place it inside the section of their own class. castShadow changes one key, "Cast
// Shadow", to 1 or 0.
std::string SeedElementText(const std::string& name, bool castShadow)
{
    return SeedSectionText(
        "GameElement", name,
        std::string("\"Enabled\" 1\n\"Visible\" 1\n\"Active\" 1\n\"Cast Shadow\" ") +
            (castShadow ? "1" : "0") + "\n\"Shadow Resolution\" 64\n" +
            SeedSectionText("Shadow Sphere", "Unknown",
                            "\"Position\" 0.000000 0.000000 0.000000\n\"Radius\" 1.000000\n") +
            "\"Receive Shadow\" 0\n\"Shadow Update Interval\" 1\n");
}

// Binary values have no keys, so order and width carry the meaning: four flag bytes, a 32-bit 64,
// four floats, a flag byte and a 32-bit 1, in the order of SeedElementText's keys. That makes 4 +
// 4 + 16 + 1 + 4 = 29 bytes. A change to the order of one form belongs in the other too.
std::vector<unsigned char> SeedElementBytes()
{
    BigEndianWriter w;
    w.U8(1).U8(1).U8(0).U8(0).S32(64).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).U8(0).S32(1);
    const std::vector<uint8_t> bytes = w.Take();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// The text follows the selector bytes at once, with no length or separator, so the prefix must
// have just as many bytes as the target takes off before it reads the text. It is taken by value
// because it is extended in place.
NamedBlob PrefixedTextBlob(const std::string& file, std::vector<unsigned char> prefix,
                           const std::string& text)
{
    prefix.insert(prefix.end(), text.begin(), text.end());
    return NamedBlob(file, std::move(prefix));
}

// Count and names go together: one name is written, as Element0, so the count is 1.
// SeedPointerText("Character", "Figure") gives a pointer section called Character that names the
// element Figure.
std::string SeedPointerText(const std::string& key, const std::string& element)
{
    return SeedSectionText("GameElementPointer", key,
                           "\"GameElementsCount\" 1\n\"Element0\" \"" + element + "\"\n");
}

namespace
{

NamedBlob PrefixedBytes(const std::string& file, std::vector<unsigned char> prefix,
                        const std::vector<unsigned char>& tail)
{
    prefix.insert(prefix.end(), tail.begin(), tail.end());
    return NamedBlob(file, std::move(prefix));
}

// A dolly of character type 1 (the player) walking two clips, in `mode`;
// the block also carries the save data's keys, which the target reads from
// the same bytes.
std::string DollyText(int mode, const std::string& modeKeys)
{
    // modeKeys sits in the middle, between the easing keys and the reference point, so it has to
    // be empty or end in a line break. "Animations Count" 2 goes with the two numbered pairs after
    // it, which count from 1.
    const std::string body =
        SeedElementText("Dolly", true) +
        "\"Model\" \"\"\n\"Mesh\" \"\"\n\"Character Type\" 1\n\"UseDefaultParticles\" 1\n\"Animations "
        "Count\" 2\n"
        "\"Animation 1\" \"walk\"\n\"Anim Loop Count 1\" 0\n\"Animation 2\" \"idle\"\n\"Anim Loop Count 2\" "
        "2\n"
        "\"Position\" 0.000000 0.000000 0.000000\n\"Rotation\" 0.000000 0.000000 0.000000 1.000000\n"
        "\"use y root movement\" 0\n\"Irradiance Offset\" 0.000000 0.500000 0.000000\n\"Movement Mode\" " +
        std::to_string(mode) +
        "\n\"Moving Speed\" 1.000000\n\"Loop Count\" 1\n\"Ease In\" 0.500000\n\"Ease Out\" 2.000000\n" +
        modeKeys +
        "\"Use Reference Point\" 1\n\"Keep Updating Reference Offset\" 1\n\"Reference Point\" \"Figure\"\n"
        "\"Animation Crossfade Time\" 0.200000\n\"Enable Moving Speed Easing\" 1\n\"Moving Speed Easing "
        "Speed\" 0.500000\n"
        "\"LookAt Object\" \"Figure\"\n\"LookAt Offset\" 0.000000 1.600000 0.000000\n\"Use LookAt\" 1\n"
        "\"Use BoundingSphere as ShadowSphere\" 1\n\"Show IcePicks\" 1\n"
        "\"statusFlags\" 3\n\"coveredDistance\" 2.500000\n\"currentMovingSpeed\" 0.750000\n\"SnapToGround\" "
        "1\n";
    return SeedSectionText("DollyProp", "Dolly", body);
}

} // namespace

// Each text seed gives the mode twice, in the prefix byte and in DollyText's argument, and the two
// have to agree for the mode's own keys to meet the mode they are written for. Modes 0, 1, 4, 6, 7
// and 8 have a text seed.
std::vector<NamedBlob> MakeDollyPropSeeds()
{
    // Byte 0: the movement mode (modulo 9), 0x10 the level data in binary, 0x20 the save data.
    const std::string parameters =
        SeedSectionText("Parameters", "Parameters", "\"Use Anim Moving Speed\" 0\n\"SnapToGround\" 1\n");
    // Modes 7 and 8 share these keys. The count of 3 matches the points, numbered from 1, and the
    // path has a right-angled turn: 4 units along x, then 6 along z.
    const std::string spline =
        parameters + "\"Orientate With Path\" 1\n\"Force Linear\" 0\n\"Spline Point Count\" 3\n"
                     "\"Point 1\" 0.000000 0.000000 0.000000\n\"Point 2\" 4.000000 0.000000 0.000000\n"
                     "\"Point 3\" 4.000000 0.000000 6.000000\n";
    std::vector<NamedBlob> seeds;
    seeds.push_back(PrefixedTextBlob("fix.txt", {0}, DollyText(0, "")));
    seeds.push_back(PrefixedTextBlob("follow.txt", {1},
                                     DollyText(1, "\"Target Position\" 3.000000 0.000000 3.000000\n" +
                                                      parameters + "\"Orientate With Path\" 1\n")));
    seeds.push_back(
        PrefixedTextBlob("player.txt", {4}, DollyText(4, "\"Target Offset\" 0.000000 0.000000 -2.000000\n")));
    seeds.push_back(PrefixedTextBlob(
        "path.txt", {6},
        DollyText(6, "\"Path Anim-File\" \"walk\"\n\"Path Model-File\" \"<CP>/Models/hero.gr2\"\n")));
    seeds.push_back(PrefixedTextBlob("spline.txt", {7}, DollyText(7, spline)));
    seeds.push_back(PrefixedTextBlob("spline_lookat.txt", {8}, DollyText(8, spline)));
    // Binary: the element's values, then model and mesh empty, character type 1 and the prop attributes'
    // default flag.
    std::vector<unsigned char> bytes = SeedElementBytes();
    // The first two zeros are the empty model and mesh, then 0, 0, 0, 1 is the 32-bit character
    // type and the last 1 the flag: seven bytes after the element's 29.
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 1, 1});
    // 0x30 is 0x10 plus 0x20, so this one seed asks for binary level data and for the save data,
    // with mode 0.
    seeds.push_back(PrefixedBytes("fix.bns", {0x30}, bytes));
    return seeds;
}

std::vector<NamedBlob> MakeBoneElementSeeds()
{
    // Byte 0: bone effects, jointer or mirror (modulo 3; 0x80 randomized);
    // byte 1: bit 0 binary; byte 2: the wind strength in 64ths.
    const std::string effects = SeedSectionText(
        "BoneEffects", "Bones",
        "\"EffectCount\" 3\n\"Bone Name 0\" \"root\"\n\"Effect Type 0\" 0\n"
        "\"Effect Params 0\" 0.100000 0.000000 0.000000\n\"Bone Name 1\" \"spine\"\n\"Effect Type 1\" 0\n"
        "\"Effect Params 1\" 0.000000 0.050000 0.000000\n\"Bone Name 2\" \"head\"\n\"Effect Type 2\" 0\n"
        "\"Effect Params 2\" 0.020000 0.020000 0.020000\n");
    // Both pointer sections hold names alone; the seed contains neither the particle system
    // "Sparks" nor the character "Figure".
    const std::string jointer =
        SeedSectionText("ParticleBoneJointer", "Bones",
                        SeedElementText("Bones") + SeedPointerText("Particle system", "Sparks") +
                            SeedPointerText("Character", "Figure") +
                            "\"Bone name\" \"head\"\n\"Transform object space\" 1\n");
    // The rotation is a quaternion with w last, as SEED_IDENTITY shows: 0.707107 in y and w is a
    // quarter turn about the y axis.
    const std::string mirror =
        SeedSectionText("MirrorDravin", "Bones",
                        SeedElementText("Bones") + "\"Position\" 2.000000 0.000000 0.000000\n"
                                                   "\"Rotation\" 0.000000 0.707107 0.000000 0.707107\n");
    std::vector<NamedBlob> seeds;
    seeds.push_back(PrefixedTextBlob("effects.txt", {0, 0, 64}, effects));
    // 0x81 is 129, and 129 modulo 3 is 0, so this stays with the bone effects while 0x80 is set; a
    // plain 0x80 is 128, remainder 2, which is the mirror. Byte 2 is 128 / 64, a wind strength of
    // 2, against 1 in the seed before.
    seeds.push_back(PrefixedTextBlob("effects_random.txt", {0x81, 0, 128}, effects));
    seeds.push_back(PrefixedTextBlob("jointer.txt", {1, 0, 0}, jointer));
    seeds.push_back(PrefixedTextBlob("mirror.txt", {2, 0, 0}, mirror));
    // Binary: two effects on bones 1 and 2 ("EffectCount", then name, type, params of each).
    BigEndianWriter w;
    w.S32(2);
    // Each effect is a byte 255, the bone's name, a 32-bit type and three floats. The 2 written
    // above has to match the number of names in this list.
    for (const char* bone : {"spine", "head"})
        w.U8(255).CString(bone).S32(0).F32(0.1f).F32(0.0f).F32(0.05f);
    const std::vector<uint8_t> binary = w.Take();
    seeds.push_back(
        PrefixedBytes("effects.bns", {0, 1, 64}, std::vector<unsigned char>(binary.begin(), binary.end())));
    // The binary mirror ends with the element's values; unlike the text form it carries no
    // position or rotation.
    seeds.push_back(PrefixedBytes("mirror.bns", {2, 1, 0}, SeedElementBytes()));
    return seeds;
}

namespace
{

// This and SEED_IDENTITY are plain char pointers, so one of them has to meet a std::string before
// + can join them; that is why some callers wrap SEED_ORIGIN in std::string. Each holds a full
// line with its line break.
const char* const SEED_ORIGIN = "\"Position\" 0.000000 0.000000 0.000000\n";
const char* const SEED_IDENTITY = "\"Rotation\" 0.000000 0.000000 0.000000 1.000000\n";

// A trigger volume of `type` (box 0, sphere 1, ...) with its shape's section.
std::string TriggerShapeText(const std::string& name, int type = 0)
{
    static const char* const shapes[] = {"TriggerBox", "TriggerSphere", "TriggerPlane", "TriggerPolygon",
                                         "TriggerCylinder"};
    // A type outside 0 to 4 would take the box's section while the "Type" key below still shows
    // the number as given. The callers here use 0 and 1.
    const std::string shape = type >= 0 && type < 5 ? shapes[type] : "TriggerBox";
    // The shape's own section has an empty body and stands between the scale and the look-at keys.
    // Type 1 thus gives "Type" 1 and an empty TriggerSphere section.
    return SeedSectionText(
        "TriggerShape", name,
        SeedElementText(name) + SEED_ORIGIN + SEED_IDENTITY + "\"Type\" " + std::to_string(type) +
            "\n\"Positioning\" 0\n\"Scale\" 2.000000 2.000000 2.000000\n" + SeedSectionText(shape, name, "") +
            "\"Trigger on Look-At\" 1\n"
            "\"Trigger Look-At Distance\" 5.000000\n");
}

// A trigger element's keys (the shape's section inside) without its section line.
std::string TriggerElementBody(const std::string& name, int type = 0)
{
    // The shape goes in as a whole section before the element's own keys, so a trigger element
    // nests as TriggerElement, TriggerShape, then GameElement with its shadow sphere.
    return TriggerShapeText(name, type) + "\"Link To Camera-Element\" 0\n\"Register Player OnInit\" 1\n"
                                          "\"Unregister Player OnTriggerLeave\" 1\n";
}

std::string TriggerElementText(const std::string& name, int type = 0)
{
    return SeedSectionText("TriggerElement", name, TriggerElementBody(name, type));
}

// Groups are numbered from 0 here, where spline points start at 1, and "GroupCount" has to match
// them. The unload radius of 30 is larger than the load radius of 20, which leaves a band of 10
// between the two.
std::string PreloadText(const std::string& name)
{
    return SeedSectionText("SoundPreloadModule", name,
                           "\"GroupCount\" 2\n\"PreloadGroup0\" \"Wind\"\n\"PreloadGroup1\" \"Steps\"\n"
                           "\"LoadRadius\" 20.000000\n\"UnloadRadius\" 30.000000\n");
}

// Serves as an element of its own and as the inner section of the magical and the wind barrier, so
// a change here shows in three of the level element seeds.
std::string SplineElementText(const std::string& name)
{
    return SeedSectionText("EditableSplineElement", name,
                           SeedElementText(name) + "\"Force Linear\" 0\n\"Spline Point Count\" 3\n"
                                                   "\"Point 1\" 0.000000 0.000000 0.000000\n"
                                                   "\"Point 2\" 3.000000 0.000000 0.000000\n"
                                                   "\"Point 3\" 3.000000 2.000000 3.000000\n");
}

// One seed per class of a target that picks the class with byte 0 and the
// form with bit 0 of byte 1 (text), and one binary seed of the first class.
std::vector<NamedBlob> ClassSeeds(const std::vector<std::pair<std::string, std::string>>& classes)
{
    // The place in the list becomes byte 0, so entries must keep the order of the target's
    // classes: one inserted in the middle renumbers those behind it. An entry with an empty text
    // makes no seed but keeps its number. The cast to a byte holds for up to 256 entries.
    std::vector<NamedBlob> seeds;
    for (size_t i = 0; i < classes.size(); ++i)
        if (!classes[i].second.empty())
            seeds.push_back(PrefixedTextBlob(classes[i].first + ".txt", {static_cast<unsigned char>(i), 0},
                                             classes[i].second));
    // Uses the first entry, so the list must not be empty. The values are the plain element's
    // whatever the first class is: fly_sphere.bns gets them too, though its text has no
    // GameElement section.
    seeds.push_back(PrefixedBytes(classes[0].first + ".bns", {0, 1}, SeedElementBytes()));
    return seeds;
}

} // namespace

// Fourteen entries, numbered 0 to 13 by their place: "helper" gets selector 0, "spline" 8 and
// "wind_barrier" 13.
std::vector<NamedBlob> MakeLevelElementSeeds()
{
    const std::string n = "Element";
    // A section without keys, used by the influence point and the model: the reader meets the
    // section but finds no values in it.
    const std::string parameters = SeedSectionText("Parameters", "Parameters", "");
    // Counts and numbered keys have to stay in step: "numSubPositions" 2 comes with one set of
    // keys ending in 0 and one ending in 1. The second walk area's rotation, 0.382683 in y and
    // 0.923880 in w, is the sine and cosine of 22.5 degrees, which makes a turn of 45 degrees
    // about y.
    return ClassSeeds({
        {"helper", SeedSectionText("EnemyHelper", n, TriggerElementText(n) + "\"Type\" 2\n")},
        {"influence",
         SeedSectionText("EnemyInfluencePoint", n,
                         SeedElementText(n) + SEED_ORIGIN +
                             "\"Outer radius\" 6.000000\n\"Inner radius\" 2.000000\n\"Value\" 0.500000\n" +
                             parameters)},
        {"path_point", SeedSectionText("EnemyPathPoint", n,
                                       SeedElementText(n) + "\"Position\" 1.000000 0.000000 2.000000\n")},
        {"walk_areas",
         SeedSectionText(
             "EnemyWalkAreas", n,
             SeedElementText(n) +
                 "\"Do not allow walking\" 0\n\"numSubPositions\" 2\n"
                 "\"Position0\" 0.000000 0.000000 0.000000\n\"Extent0\" 4.000000 2.000000 4.000000\n"
                 "\"Rotation0\" 0.000000 0.000000 0.000000 1.000000\n"
                 "\"Position1\" 6.000000 0.000000 0.000000\n\"Extent1\" 2.000000 2.000000 2.000000\n"
                 "\"Rotation1\" 0.000000 0.382683 0.000000 0.923880\n")},
        {"group", SeedSectionText(
                      "Enemy Group", n,
                      std::string(SEED_ORIGIN) +
                          SeedSectionText("Group Radii", "Unknown",
                                          "\"max Distance\" 12.000000\n\"awareness Distance\" 8.000000\n") +
                          SeedSectionText("Enemies", "Unknown", SeedPointerText("Enemy 1", "Farmer1")))},
        {"player_position", SeedSectionText("PlayerPosition", n,
                                            SeedElementText(n) + "\"Position\" 0.000000 0.000000 -4.000000\n"
                                                                 "\"Rotation Y\" 90.000000\n")},
        {"camera_profile", SeedSectionText("Profile", n, "\"Offset\" 0.000000 1.500000 -3.000000\n")},
        {"marker", SeedSectionText("Marker", n,
                                   std::string(SEED_ORIGIN) + SEED_IDENTITY + SeedElementText(n) +
                                       "\"Number of Flags necessary\" 2\n" +
                                       SeedPointerText("Marker particles", "Sparks"))},
        {"spline", SplineElementText(n)},
        {"model",
         SeedSectionText("ModelElement", n,
                         SeedElementText(n, true) + SEED_ORIGIN + SEED_IDENTITY +
                             "\"modelName\" \"\"\n\"Collision type\" 0\n"
                             "\"Collision Min Coords\" -1.000000 0.000000 -1.000000\n"
                             "\"Collision Max Coords\" 1.000000 2.000000 1.000000\n\"Loading Type\" 1\n"
                             "\"Loading Priority\" 2\n\"Loading Radius\" 30.000000\n"
                             "\"Loading FadeIn Time\" 0.500000\n\"Scaling\" 1.000000 1.000000 1.000000\n"
                             "\"Hurt and reflect on hit\" 1\n" +
                             parameters)},
        {"barrier", SeedSectionText("Barrier", n, SeedElementText(n))},
        {"destructable_barrier",
         SeedSectionText(
             "DestructableBarrier", n,
             SeedSectionText("Barrier", n, SeedElementText(n)) +
                 "\"HitCount\" 3\n\"Part 0 Effect\" 0\n\"Part 1 Effect\" 1\n\"Part 2 Effect\" 2\n")},
        {"magical_barrier", SeedSectionText("Magical Barrier", n, SplineElementText(n))},
        {"wind_barrier", SeedSectionText("Wind Barrier", n,
                                         SplineElementText(n) +
                                             "\"Minimum wind strength\" 0.300000\n\"No Wind Effects\" 0\n")},
    });
}

// Eight entries, selectors 0 to 7. Each is built around TriggerShapeText, with a box except for
// the health shrine, which takes type 1, the sphere.
std::vector<NamedBlob> MakeLevelPropSeeds()
{
    const std::string n = "Prop";
    const std::string pick =
        SeedSectionText("Pick Item", n,
                        TriggerShapeText(n) + "\"Item Offset\" 0.000000 0.500000 0.000000\n"
                                              "\"Item Rotation\" 0.000000 0.000000 0.000000 1.000000\n"
                                              "\"Item Id\" 1400\n\"Pick up text\" 12\n"
                                              "\"use Pickup Animation\" 1\n");
    // The power-ups and the incense stick: their class's section around the pick item's, without item keys.
    const auto fixed = [&](const std::string& type)
    {
        // The sections run from the class's own through Pick Item and TriggerShape to GameElement.
        // The outermost name is what differs between the four classes that use this.
        return SeedSectionText(
            type, n,
            SeedSectionText("Pick Item", n,
                            TriggerShapeText(n) + "\"Item Offset\" 0.000000 0.500000 0.000000\n"
                                                  "\"Item Rotation\" 0.000000 0.000000 0.000000 1.000000\n"));
    };
    // In the door's key "modelName: " the colon and the space are part of the key. Its "Required
    // Game Item" 1400 is the number that the pick item carries as "Item Id".
    return ClassSeeds({
        {"pick_item", pick},
        {"damage_power_up", fixed("DamagePowerUp")},
        {"health_power_up", fixed("HealthPowerUp")},
        {"oxygen_bottle", fixed("OxygenBottle")},
        {"incense_stick", fixed("IncenseStick")},
        {"health_shrine", SeedSectionText("HealthShrine", n,
                                          TriggerShapeText(n, 1) +
                                              "\"Color\" 0.200000 0.800000 0.200000 1.000000\n"
                                              "\"Model\" \"\"\n\"Model Offset\" 0.000000 0.000000 0.000000\n"
                                              "\"Model Rotation\" 0.000000 0.000000 0.000000 1.000000\n")},
        {"smashable",
         SeedSectionText("HealthShrine", n,
                         TriggerShapeText(n) + "\"Color\" 1.000000 1.000000 1.000000 1.000000\n"
                                               "\"Model L0\" \"\"\n\"Model L1\" \"\"\n"
                                               "\"Color Variation\" 0.500000 0.500000 0.500000 1.000000\n")},
        {"door",
         SeedSectionText("Door", n,
                         TriggerShapeText(n) +
                             "\"Door knob position\" 0.500000 1.000000 0.000000\n"
                             "\"Door knob rotation\" 0.000000 0.000000 0.000000 1.000000\n"
                             "\"modelName: \" \"\"\n\"opening speed\" 2.000000\n"
                             "\"closing speed\" 1.000000\n\"collision scale\" 1.000000 2.000000 0.200000\n"
                             "\"Locked Text\" 3\n\"Use opening anim\" 1\n\"StartState\" 1\n"
                             "\"Requires Item\" 1\n\"Required Game Item\" 1400\n")},
    });
}

std::vector<NamedBlob> MakeAmbientElementSeeds()
{
    const std::string n = "Ambient";
    // Six entries, selectors 0 to 5. The fly sphere, fly manager and sky dome write their keys
    // straight into their section, without the GameElement block that boids, wind and prayer flags
    // begin with.
    std::vector<NamedBlob> seeds = ClassSeeds({
        {"fly_sphere",
         SeedSectionText(
             "FlySphere", n,
             "\"Density\" 2.000000\n\"Position\" 0.000000 1.000000 0.000000\n\"Radius\" 3.000000\n"
             "\"Color\" 0.100000 0.100000 0.100000 1.000000\n\"FlySound\" 1\n")},
        {"boids",
         SeedSectionText("BoidGroup", n,
                         SeedElementText(n) + SEED_ORIGIN + SEED_IDENTITY +
                             "\"Character Type\" -1\n\"Animation Name\" \"fly\"\n\"Count\" 12\n"
                             "\"Radius\" 4.000000\n\"MAX_SPEED\" 3.000000\n\"SWARM_RADIUS\" 2.000000\n"
                             "\"COLLISION_RADIUS\" 0.300000\n\"MAX_ANIMS\" 4\n")},
        {"wind",
         SeedSectionText(
             "Wind Element", n,
             SeedElementText(n) + SEED_ORIGIN + SEED_IDENTITY +
                 "\"Wind Effect\" 1\n\"Wind emitter box width\" 4.000000\n\"Always enable Wind\" 1\n")},
        {"prayer_flags",
         SeedSectionText(
             "PrayerFlags", n,
             SeedElementText(n) + "\"Color\" 1.000000 0.200000 0.200000 1.000000\n" + SEED_ORIGIN +
                 "\"GetRotation\" 0.000000 0.000000 0.000000 1.000000\n\"Model\" \"\"\n\"Animation\" \"\"\n"
                 "\"RandomSeed\" 7\n\"MinAnimationTime\" 0.500000\n\"MaxAnimationTime\" 2.000000\n"
                 "\"AnimationTimeVariation\" 0.200000\n\"LOD Distance\" 20.000000\n\"Ani LOD Distance\" "
                 "40.000000\n"
                 "\"Flip X\" 1\n\"Use Colors\" 1\n\"Rotate Y\" 1\n\"Rotation Y Base\" 30.000000\n"
                 "\"Rotation Y Variation\" 10.000000\n")},
        {"fly_manager",
         SeedSectionText("FlyManager", n,
                         "\"Texture\" \"\"\n\"Size\" 0.050000\n\"Avoid Player Distance\" 1.000000\n"
                         "\"Flies Per Cubic Meter\" 0.500000\n\"Max Distance of Active Space\" 10.000000\n"
                         "\"Fade In Time\" 1.000000\n\"Fade Out Time\" 1.000000\n" +
                             SeedSectionText("Movement", "Unknown",
                                             "\"Max Speed\" 2.000000\n\"Smoothness\" 0.500000\n"))},
        {"sky_dome",
         SeedSectionText("SkyDome", n,
                         "\"FileName\" \"\"\n\"Translation\" 0.000000 -10.000000 0.000000\n"
                         "\"Rotation speed\" 0.100000\n\"Scaling\" 100.000000\n\"Near Clip Plane\" 1.000000\n"
                         "\"Far Clip Plane\" 900.000000\n")},
    });
    return seeds;
}

std::vector<NamedBlob> MakeTriggerSeeds()
{
    // Byte 0 the class (modulo 13), byte 1 the starting shape (modulo 6), 0x80 the level data in binary.
    const std::string n = "T";
    // Shared by truck_quick and ghostbird, which both contain the whole quick-time section; the
    // first puts its own keys before it, the second after it.
    const std::string quicktime =
        SeedSectionText("QuicktimeEventWithGesture", n,
                        TriggerElementText(n) + "\"Do only once\" 1\n"
                                                "\"Instruction Icon Change Time\" 0.500000\n");
    // The place in this list is the class number, 0 for "shape" to 12 for "ghost_hands", thirteen
    // in all to fit the modulo. An inner section is written out whole: "jump" puts a complete
    // trigger element inside BaseActionTrigger. "shape" and "mixer_sphere" write type 1 while byte
    // 1 is 0, so their text names another shape than the one they start with.
    const std::vector<std::pair<std::string, std::string>> classes = {
        {"shape", TriggerShapeText(n, 1)},
        {"element", TriggerElementText(n)},
        {"jump",
         SeedSectionText("JumpTrigger", n, SeedSectionText("BaseActionTrigger", n, TriggerElementText(n)))},
        {"wind_safe",
         SeedSectionText("WindBlowSafeZone", n,
                         TriggerShapeText(n) + "\"Unregister on TriggerLeave\" 1\n\"use Safe Angle\" 1\n"
                                               "\"Safe Angle\" 45.000000\n")},
        {"context_action",
         SeedSectionText("ContextActionTrigger", n,
                         TriggerElementText(n) +
                             "\"lookat point\" 0.000000 1.000000 2.000000\n"
                             "\"lookat object y offset\" 0.500000\n\"use button and info text\" 1\n"
                             "\"without lookat\" 0\n\"title text\" 4\n\"description text\" 5\n")},
        {"truck_quick",
         SeedSectionText(
             "TruckQuickTrigger", n,
             "\"max Time below Inputs\" 1.000000\n\"necessary Inputs per second\" 2.000000\n"
             "\"Force Linear\" 0\n\"Spline Point Count\" 2\n\"Point 1\" 0.000000 0.000000 0.000000\n"
             "\"Point 2\" 0.000000 0.000000 10.000000\n\"minPlayerSpeed\" 1.000000\n"
             "\"player speed factor\" 2.000000\n\"maxPlayerSpeed\" 5.000000\n\"Force idle on finish\" 1\n" +
                 quicktime)},
        {"wind_death",
         SeedSectionText("WindBlowDeathTrigger", n,
                         TriggerShapeText(n) + "\"Fade Out Time\" 1.000000\n\"Respawn delay\" 0.500000\n")},
        {"climb",
         SeedSectionText(
             "ClimbTrigger", n,
             TriggerElementText(n) +
                 "\"targetPosition\" 0.000000 0.000000 1.000000\n"
                 "\"aabbScale\" 2.000000 4.000000 1.000000\n" +
                 SeedSectionText("Camera", "Unknown",
                                 "\"Use snap & secondary Cam\" 1\n\"Snap start height\" 1.000000\n"
                                 "\"Snap length\" 0.500000\n") +
                 SeedSectionText("Input", "Unknown", "\"Invert Left/Right\" 1\n") +
                 SeedSectionText("Climb Parameters", "Unknown",
                                 "\"climbDown\" 1\n\"Player Wall Offset\" 0.400000\n\"Ladder Climb\" 1\n"
                                 "\"Allow sideways climbing\" 1\n\"Time to save from falling\" 0.500000\n") +
                 PreloadText("preloadModule"))},
        {"bad_climb_zone", SeedSectionText("BadClimbZoneVariables", n,
                                           TriggerElementText(n) + "\"Zone type\" 2\n" +
                                               SeedPointerText("Associated ClimbTrigger", "Wall"))},
        {"mixer_box",
         SeedSectionText("MixerBox", n,
                         TriggerShapeText(n) +
                             "\"redReverb\" \"Cave\"\n\"redReverbAmount\" 0.500000\n"
                             "\"blueReverb\" \"\"\n\"blueReverbAmount\" 0.000000\n\"use music volume\" 1\n" +
                             SeedSectionText("Box Settings", "Unknown",
                                             "\"Percentage to middle\" 40.000000\n"
                                             "\"Percent Add Blue\" 10.000000\n"))},
        {"mixer_sphere",
         SeedSectionText(
             "MixerTriggerBox", n,
             TriggerShapeText(n, 1) + "\"Inner Radius\" 0.500000\n" +
                 SeedSectionText("Reverb Settings", "Unknown",
                                 "\"insideReverb\" \"Cave\"\n\"insideReverbAmount\" 0.700000\n") +
                 SeedSectionText("Music/Ambience Settings", "Unknown", "\"inner Music Volume\" 0.300000\n") +
                 SeedSectionText("Inner Groups", "Unknown", PreloadText(n)))},
        {"ghostbird",
         SeedSectionText(
             "GhostbirdTrigger", n,
             quicktime +
                 SeedSectionText("GhostbirdSetting", "Unknown",
                                 "\"Fade in outer radius\" 20.000000\n\"Fade in inner radius\" 5.000000\n"
                                 "\"Fly duration\" 3.000000\n\"Model Count\" 4\n\"Opacity\" 0.800000\n"
                                 "\"spline index for player\" 1\n\"num times a necessary\" 3\n"
                                 "\"damage\" 0.200000\n") +
                 "\"Force Linear\" 0\n\"Spline Point Count\" 3\n\"Point 1\" 0.000000 2.000000 -10.000000\n"
                 "\"Point 2\" 0.000000 2.000000 0.000000\n\"Point 3\" 0.000000 2.000000 10.000000\n")},
        {"ghost_hands",
         SeedSectionText("GhostHandsTrigger", n,
                         TriggerElementText(n) +
                             "\"Hand model\" \"\"\n\"num hand model groups\" 2\n\"lifetime\" 2.000000\n"
                             "\"min speed\" 1.000000\n\"max speed\" 2.000000\n\"spawn min time\" 0.100000\n"
                             "\"spawn max time\" 0.300000\n\"max hands\" 6\n\"can grab player\" 1\n" +
                             SeedSectionText("Grab Settings", "Unknown",
                                             "\"num wiggles\" 3\n\"grab damage\" 0.100000\n"
                                             "\"cooldown time\" 1.000000\n"))},
    };
    std::vector<NamedBlob> seeds;
    // ClassSeeds does not fit here because byte 1 means something else: the starting shape, with
    // 0x80 instead of bit 0 for binary. The text seeds leave it at 0.
    for (size_t i = 0; i < classes.size(); ++i)
        seeds.push_back(PrefixedTextBlob(classes[i].first + ".txt", {static_cast<unsigned char>(i), 0},
                                         classes[i].second));
    // The binary seed picks class 1, the trigger element, where ClassSeeds would take the first
    // class.
    seeds.push_back(PrefixedBytes("element.bns", {1, 0x80}, SeedElementBytes()));
    return seeds;
}

std::vector<NamedBlob> MakeMinigameTriggerSeeds()
{
    // Every class reads the same bytes: one seed per class's keys.
    const std::string n = "Trigger";
    // Shared by the two balance triggers and the rockfall; the ritual is written without a target.
    const std::string target = "\"targetPosition\" 0.000000 0.000000 2.000000\n"
                               "\"targetRotation\" 0.000000 0.000000 0.000000 1.000000\n";
    // With no selector byte, each blob starts with the section itself, hence TextBlob and
    // NamedBlob in place of the prefixing helpers. Both balance seeds have a "Balance Parameters"
    // section, but with different keys, so keys cannot be moved from one to the other. The key
    // "Wind " ends in a space that belongs to it. In the ritual, 60 beats per minute is one each
    // second and 90 is one every two thirds of a second.
    return {
        TextBlob(
            "balance_front.txt",
            SeedSectionText(
                "BalanceTrigger", n,
                TriggerElementText(n) + target +
                    SeedSectionText("Balance Parameters", "Unknown",
                                    "\"startMinImbalance\" 0.100000\n\"startMaxImbalance\" 0.300000\n"
                                    "\"imbalanceGainRatio\" 1.500000\n\"fadeOutTime\" 1.000000\n"
                                    "\"respawnDelay\" 0.500000\n\"speedFactor\" 1.000000\n"
                                    "\"Wind Factor\" 0.500000\n\"Safe Area Start\" 0.200000\n"
                                    "\"Safe Area End\" 0.800000\n\"Wind \" 1.000000 0.000000 0.000000\n") +
                    PreloadText(n))),
        TextBlob("balance_side.txt",
                 SeedSectionText(
                     "BalanceSideTrigger", n,
                     TriggerElementText(n) + target + "\"startPosition\" 0.000000 0.000000 -2.000000\n" +
                         SeedSectionText("Balance Parameters", "Unknown",
                                         "\"useLeftSideAnims\" 1\n\"Snap to ground\" 1\n\"Use Spline\" 1\n"
                                         "\"Animation Speed\" 1.000000\n\"Force Linear\" 1\n"
                                         "\"Spline Point Count\" 2\n\"Point 1\" 0.000000 0.000000 -2.000000\n"
                                         "\"Point 2\" 0.000000 0.000000 2.000000\n"))),
        TextBlob("ritual.txt",
                 SeedSectionText(
                     "ShadowRitualTrigger", n,
                     TriggerElementText(n) +
                         "\"Use Only WiiMote\" 0\n\"Seconds in Rhythm needed\" 3.000000\n"
                         "\"Out of Sync factor\" 0.500000\n\"Beats per minute Wiimote\" 60.000000\n"
                         "\"Allowed error Wiimote\" 0.200000\n\"Beats per minute Nunchuck\" 90.000000\n"
                         "\"Allowed error Nunchuck\" 0.200000\n\"Preparation Time\" 1.000000\n")),
        TextBlob(
            "rockfall.txt",
            SeedSectionText("RockfallTrigger", n,
                            TriggerElementText(n) + target +
                                "\"restartPosition\" 0.000000 0.000000 -3.000000\n"
                                "\"playFinishAnimations\" 1\n" +
                                SeedSectionText("Rockfall Settings", "Unknown",
                                                "\"Avoid Time\" 1.500000\n\"Rock1AnimationSpeed\" 1.000000\n"
                                                "\"Instruction Icon ChangeTime\" 0.500000\n") +
                                PreloadText(n))),
        NamedBlob("element.bns", SeedElementBytes()),
    };
}

std::vector<NamedBlob> MakeRippableElementSeeds()
{
    // Byte 0: bit 0 binary, bit 1 rippable (else only sensible).
    const std::string n = "Statue";
    // A seed of its own that also goes whole into the rippable text below, so a change here alters
    // both.
    const std::string sensible = SeedSectionText("SensibleElement", n,
                                                 SeedElementText(n) +
                                                     "\"Model\" \"\"\n\"Time to fade in\" 0.500000\n"
                                                     "\"Time to fade out\" 1.000000\n" +
                                                     SEED_ORIGIN + "\"Fade model\" 1\n\"Render model\" 1\n");
    // The rippable's own keys come first, then the sensible and the ghost entity sections, then
    // one last key behind them, so a key added at the end still belongs to RippableElement.
    const std::string rippable = SeedSectionText(
        "RippableElement", n,
        std::string(SEED_ORIGIN) + SEED_IDENTITY +
            "\"Collision Min Coords\" -0.500000 0.000000 -0.500000\n\"Collision Max Coords\" 0.500000 "
            "2.000000 0.500000\n"
            "\"Max Sensing Distance\" 12.000000\n\"Do Collision Ray Test\" 1\n" +
            SeedSectionText("Parameters", "Parameters", "") + sensible +
            SeedSectionText("GhostEntity", n,
                            "\"life energy\" 2.000000\n\"symbols\" \"abcd\"\n\"symbols rippable\" 1\n") +
            "\"Never kill symbols\" 0\n");
    // 3 sets both bits, binary and rippable; with the element's 29 bytes the blob is 30 long.
    std::vector<unsigned char> binary = {3};
    const std::vector<unsigned char> element = SeedElementBytes();
    binary.insert(binary.end(), element.begin(), element.end());
    return {PrefixedTextBlob("sensible.txt", {0}, sensible), PrefixedTextBlob("rippable.txt", {2}, rippable),
            NamedBlob("rippable.bns", binary)};
}

std::vector<NamedBlob> MakeBurialSiteSeeds()
{
    // Byte 0: bit 0 the level data in binary; the save data is read in binary from the same bytes.
    const std::string n = "B";
    // No save data keys or extra block are written here, since the save data is taken from the
    // same bytes as the level data.
    const std::string text = SeedSectionText("BurialSiteEvent", n,
                                             SeedElementText(n) + SEED_ORIGIN + SEED_IDENTITY +
                                                 "\"Total shakes Windows\" 4\n\"Total shakes Wii\" 6\n"
                                                 "\"Idle loops per stage\" 2\n");
    return {PrefixedTextBlob("burial.txt", {0}, text), PrefixedBytes("burial.bns", {1}, SeedElementBytes())};
}

std::vector<NamedBlob> MakeLightningSeeds()
{
    // The three flags are written straight into the section and not through SeedElementText, so no
    // shadow keys come with them. The minimum displacement, 0.1, is kept below the maximum, 0.5.
    const std::string text = SeedSectionText(
        "Lightning", "Bolt",
        "\"Enabled\" 1\n\"Visible\" 1\n\"Active\" 1\n\"Num Iterations\" 5\n\"AutoGenerate\" 1\n"
        "\"AutoGenerate Interval\" 0.100000\n\"Fork Probability\" 0.400000\n\"Max Radius (0-1)\" 0.300000\n"
        "\"Min Displacement (0-1)\" 0.100000\n\"Max Displacement (0-1)\" 0.500000\n\"CutRange\" 0.200000\n"
        "\"Render Size\" 0.150000\n\"Additive Blending\" 1\n\"Color\" 0.800000 0.800000 1.000000 1.000000\n"
        "\"Billboard Size\" 0.500000\n\"Texture\" \"\"\n\"Ending Texture\" \"\"\n"
        "\"Pos1\" 0.000000 10.000000 0.000000\n\"Pos2\" 2.000000 0.000000 1.000000\n");
    // Enabled, visible, active, then the iteration count.
    const std::vector<unsigned char> binary = {1, 1, 1, 0, 0, 0, 6, 1};
    // The binary seed has eight bytes: three flags, a 32-bit 6 with its high byte first, and a 1
    // where the text has "AutoGenerate". The text asks for 5 iterations, so the two seeds differ
    // there.
    return {TextBlob("bolt.txt", text), NamedBlob("bolt.bns", binary)};
}

std::vector<NamedBlob> MakeShockwaveSeeds()
{
    std::string colors;
    // Four colors numbered from 0, the last component falling by a quarter each time: 1, 0.75,
    // 0.5, 0.25. std::to_string writes a double with six decimals, so 0.75 becomes 0.750000, like
    // the numbers written out by hand.
    for (int i = 0; i < 4; ++i)
        colors += "\"Velocity for Color " + std::to_string(i) + "\" 1.000000\n\"Color " + std::to_string(i) +
                  "\" 1.000000 0.800000 0.500000 " + std::to_string(1.0 - i * 0.25) + "\n";
    // The color keys get a section of their own between the start radius and the render flags; the
    // loop's text ends in a line break, as a section body has to.
    const std::string text = SeedSectionText(
        "Shockwave", "Wave",
        "\"Num Segments\" 24\n\"Min Segment Width\" 0.200000\n\"Max Segment Width\" 0.800000\n"
        "\"TextureScale U\" 2.000000\n\"TextureScale V\" 1.000000\n\"Mirror Texture U\" 1\n\"Mirror Texture "
        "V\" 0\n"
        "\"Start Radius\" 0.500000\n" +
            SeedSectionText("Colors", "Unknown", colors) +
            "\"Render Additive\" 1\n\"Z Test\" 1\n\"Z Write\" 0\n\"Radial Speed\" 6.000000\n"
            "\"Radial Acceleration\" -1.000000\n\"Angular Speed\" 0.500000\n\"Texture\" \"\"\n\"Span "
            "Particles\" 1\n"
            "\"Min Radius for Particles\" 0.500000\n\"Max Radius for Particles\" 4.000000\n\"Particle Emit "
            "Rate\" 30.000000\n"
            "\"Position\" 0.000000 0.000000 0.000000\n\"Rotation\" 0.000000 0.000000 0.000000 1.000000\n");
    BigEndianWriter w;
    // The first three values of the text form in the same order: segment count, then smallest and
    // largest width. The seed ends after these 12 bytes and has 16 segments against 24 in the
    // text.
    w.S32(16).F32(0.2f).F32(0.8f);
    const std::vector<uint8_t> binary = w.Take();
    return {TextBlob("wave.txt", text),
            NamedBlob("wave.bns", std::vector<unsigned char>(binary.begin(), binary.end()))};
}

std::vector<NamedBlob> MakeSnowSettingsSeeds()
{
    std::string groups;
    // Groups are numbered from 0, and the loop's limit has to match "Num. groups" 2 in the text
    // below. 200 * (i + 1) gives them 200 and 400 points, so the two are not alike.
    for (int i = 0; i < 2; ++i)
        groups += SeedSectionText(
            "Group " + std::to_string(i), "Unknown",
            "\"Extent min\" -10.000000 -2.000000 -10.000000\n\"Extent max\" 10.000000 8.000000 10.000000\n"
            "\"Wind factor\" 1.000000\n\"Point size\" 0.050000\n\"Size decrease\" 0.500000\n"
            "\"Num. buckets\" 4\n\"Bucket scale\" 1.000000\n\"Num. twist layers\" 2\n"
            "\"Num. points\" " +
                std::to_string(200 * (i + 1)) + "\n");
    // The groups come last, as sections inside the manager's own section, after its plain keys.
    // "Depth cue [min, max]" holds both limits, 5 and 40, under one key.
    const std::string text = SeedSectionText(
        "SnowManager", "SnowManager",
        "\"IsActive\" 1\n\"Wind direction\" 1.000000 0.000000 0.000000\n\"Wind strength\" 0.500000\n"
        "\"Wind effect on down movement\" 0.200000\n\"Depth cue [min, max]\" 5.000000 40.000000\n"
        "\"Depth cue color\" 0.800000 0.800000 0.900000 1.000000\n\"Num. groups\" 2\n" +
            groups);
    // Active, then a few values.
    const std::vector<unsigned char> binary = {1, 0x3f, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Neither seed has a selector byte. The binary one is 13 bytes long and holds no groups.
    return {TextBlob("snow.txt", text), NamedBlob("snow.bns", binary)};
}
