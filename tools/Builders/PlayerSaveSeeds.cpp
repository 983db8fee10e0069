/*
 * Builds named byte blobs of a player's save section, an inventory's save section and a player
 * settings file, in text and in binary. One small struct feeds both writers of the player section,
 * so a pair such as player.txt and player.bin describes the same state. Next to the well-formed
 * blobs stand ones with values out of range, counts that disagree with the entries, and data that
 * stops early. Each public function builds its list from scratch, and the helpers keep no state
 * between calls.
 */
#include "tools/Builders/PlayerSaveSeeds.h"

#include "tools/Builders/BigEndianWriter.h"
#include "tools/Builders/BnsWriter.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace
{

// The binary form of a plain object's end.
constexpr uint32_t OBJECT_END = 0xDEAD0123u;

NamedBlob SaveText(const std::string& name, const std::string& text)
{
    return NamedBlob(name, std::vector<unsigned char>(text.begin(), text.end()));
}

NamedBlob SaveBytes(const std::string& name, const BigEndianWriter& writer)
{
    return NamedBlob(name, std::vector<unsigned char>(writer.Data().begin(), writer.Data().end()));
}

// One state for both forms. The life is held twice, as the literal put into the text and as the
// float put into the binary, because the text also has to carry spellings such as nan exactly; the
// two must be kept equal by hand.
struct PlayerSave
{
    bool visible, enabled;
    const char* life;
    float lifeValue;
    int weapon;
    bool hasPickAxe;
};

// oldGroupNames: the layout of earlier builds, the groups named after their headings.
std::string PlayerText(const PlayerSave& save, bool withCamera, bool oldGroupNames = false)
{
    char values[512];
    std::snprintf(values, sizeof values,
                  "\"currentLife\" %s\n\"ripSpeed\" 2.500000\n\"canShakeOff\" 1\n\"canCounterattack\" 0\n"
                  "\"fullSensingEnabled\" 1\n\"sensingEnabled\" 1\n\"runningEnabled\" 0\n"
                  "\"activeWeaponIndex\" %d\n\"walkSlowSpeed\" 0.600000\n\"walkFastSpeed\" 1.000000\n"
                  "\"hasPickAxe\" %d\n",
                  save.life, save.weapon, save.hasPickAxe ? 1 : 0);
    std::string text = "[Player] \"Player\"\n{\n";
    text += std::string("\"isVisible\" ") + (save.visible ? "1" : "0") + "\n";
    text += std::string("\"isEnable\" ") + (save.enabled ? "1" : "0") + "\n";
    // Only the quoted names differ between the two layouts; the bracketed types stay the same, so
    // old_layout.txt differs from player.txt in nothing but these two names.
    const char* parametersName = oldGroupNames ? "Player parameters" : "Unknown";
    const char* camerasName = oldGroupNames ? "Player Cameras" : "Unknown";
    text += std::string("[Player parameters] \"") + parametersName + "\"\n{\n" + values + "}\n";
    text += std::string("[Player Cameras] \"") + camerasName + "\"\n{\n";
    if (withCamera)
        text += "class type: \"Camera\"\n[Camera] \"PlayerCam 0\"\n{\n}\n";
    text += "}\n}\n\n";
    return text;
}

// Values in the order the player writes them, the default camera last.
BigEndianWriter PlayerBytes(const PlayerSave& save)
{
    // The binary has no keys, so a value is known only by its position, and the order here must
    // follow the text's keys. The whole is 32 bytes: 2 flags, the life at offset 2, 2.5 at 6, five
    // flags from 10, the weapon at 15, two speeds at 19 and 23, the pick axe at 27 and the end
    // marker at 28.
    BigEndianWriter w;
    w.U8(save.visible ? 1 : 0).U8(save.enabled ? 1 : 0);
    w.F32(save.lifeValue).F32(2.5f).U8(1).U8(0).U8(1).U8(1).U8(0);
    w.S32(save.weapon).F32(0.6f).F32(1.0f).U8(save.hasPickAxe ? 1 : 0);
    w.U32(OBJECT_END);
    return w;
}

struct Item
{
    int id, count;
    bool flag;
};

} // namespace

std::vector<NamedBlob> MakePlayerSaveSeeds()
{
    const PlayerSave normal{true, true, "0.450000", 0.45f, 1, true};
    // Below the minimum life, a weapon past the slots.
    const PlayerSave low{true, false, "0.100000", 0.1f, 9, false};
    // A life above the maximum and one that is not a number, a negative weapon.
    const PlayerSave high{false, true, "5.000000", 5.0f, -3, true};
    const PlayerSave nan{true, true, "nan", std::numeric_limits<float>::quiet_NaN(), 0, true};

    std::vector<NamedBlob> out;
    out.push_back(SaveText("player.txt", PlayerText(normal, true)));
    out.push_back(SaveText("low_life.txt", PlayerText(low, true)));
    out.push_back(SaveText("high_life.txt", PlayerText(high, false)));
    out.push_back(SaveText("nan_life.txt", PlayerText(nan, true)));
    out.push_back(SaveText("old_layout.txt", PlayerText(normal, true, true)));
    out.push_back(SaveBytes("player.bin", PlayerBytes(normal)));
    out.push_back(SaveBytes("low_life.bin", PlayerBytes(low)));
    out.push_back(SaveBytes("high_life.bin", PlayerBytes(high)));
    // Cut inside the parameters, and the camera's end marker wrong.
    BigEndianWriter cut = PlayerBytes(normal);
    // Nine bytes are the two flags, the four of the life and three of the four of the 2.5, so the
    // data ends in the middle of a float.
    out.emplace_back("cut.bin", std::vector<unsigned char>(cut.Data().begin(), cut.Data().begin() + 9));
    BigEndianWriter marker = PlayerBytes(normal);
    std::vector<unsigned char> wrongEnd(marker.Data().begin(), marker.Data().end());
    // The marker is the last thing written, so this changes its low byte from 0x23 to 0xDC and
    // leaves the values before it intact.
    wrongEnd.back() ^= 0xFF;
    out.emplace_back("wrong_end.bin", wrongEnd);
    return out;
}

std::vector<NamedBlob> MakeInventorySaveSeeds()
{
    // The pick axe, three oxygen bottles, a note read, and two missions.
    const Item items[] = {{111070, 1, false}, {211190, 3, false}, {100030, 1, true}};
    std::string text = "[PlayerInventory] \"Inventory\"\n{\n\"ItemCount\" 3\n";
    BigEndianWriter w;
    // Text and binary are filled side by side from the same table, so they list equal items in
    // equal order. In binary an item is 9 bytes (id, count, flag); with the item count, the
    // mission count and two 5-byte missions the blob is 4 + 27 + 4 + 10 = 45 bytes.
    w.S32(3);
    char line[96];
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(line, sizeof line, "\"Id %d\" %d\n\"Count %d\" %d\n\"Flag %d\" %d\n", i, items[i].id, i,
                      items[i].count, i, items[i].flag ? 1 : 0);
        text += line;
        w.S32(items[i].id).S32(items[i].count).U8(items[i].flag ? 1 : 0);
    }
    text += "\"MissionCount\" 2\n\"M 0\" 120010\n\"A 0\" 1\n\"M 1\" 120020\n\"A 1\" 0\n}\n\n";
    w.S32(2).S32(120010).U8(1).S32(120020).U8(0);

    std::vector<NamedBlob> out;
    out.push_back(SaveText("inventory.txt", text));
    out.push_back(SaveBytes("inventory.bin", w));
    // More items than the table holds, a count of 0, an id the table lacks,
    // then a missing key: the reading stops there.
    out.push_back(SaveText("counts.txt", "[PlayerInventory] \"Inventory\"\n{\n\"ItemCount\" 500\n"
                                         "\"Id 0\" 1400\n\"Count 0\" 0\n\"Flag 0\" 0\n"
                                         "\"Id 1\" 424242\n\"Count 1\" 2\n\"Flag 1\" 1\n"
                                         "\"Id 2\" 1420\n\"Flag 2\" 0\n"
                                         "\"MissionCount\" -4\n}\n\n"));
    BigEndianWriter many;
    // Claims the largest signed count but holds one full item, with a count of -5, and the id of a
    // second; the bytes end before that item's count.
    many.S32(0x7FFFFFFF).S32(1400).S32(-5).U8(1).S32(1420);
    out.push_back(SaveBytes("counts.bin", many));
    BigEndianWriter missions;
    // No items, then 100000 missions announced with just the first one's id behind it and no flag.
    missions.S32(0).S32(100000).S32(7);
    out.push_back(SaveBytes("missions.bin", missions));
    return out;
}

namespace
{

// The "Player" cast's file: the player with its tuning table (`parameters`,
// one key a line), its sound preset, weapons and power-up layer, then the
// bones the wind shivers (`windBones` entries, `windCount` as the count).
std::string PlayerSettingsText(const std::string& parameters, const std::string& weapons,
                               const char* windCount, int windBones)
{
    std::string text =
        "# The player's settings\nOBJECT START\nclass type: \"Player\"\n[Player] \"Player\"\n{\n"
        "[PlayerParameters] \"Player Parameters\"\n{\n[Parameters] \"Player Parameters\"\n{\n" +
        parameters +
        "}\n}\n[PlayerSoundController] \"Sound Controller\"\n{\n"
        "[CharacterSoundController] \"CharacterSoundController\"\n{\n"
        "[SoundPresetObject] \"Sounds\"\n{\n\"Use Presets\" \"Player\"\n}\n}\n}\n" +
        weapons +
        "[QuadDamageEffect] \"Unknown\"\n{\n\"Texture\" \"\"\n\"Direction\" 0.5 1\n}\n}\n\n"
        "OBJECT START\nclass type: \"BoneEffects\"\n[BoneEffects] \"Wind Effects\"\n{\n"
        "\"EffectCount\" " +
        windCount + "\n";
    static const char* const BONES[] = {"jHead", "jLeftHand", "jRightHand"};
    char line[160];
    // The loop runs on windBones and not on the count written above, so the two may disagree:
    // huge.txt announces 4294967295 effects and lists two. Bone names repeat after three, the type
    // alternates 0, 1, 0, and the third entry alone gets a negative last parameter.
    for (int i = 0; i < windBones; ++i)
    {
        std::snprintf(line, sizeof line,
                      "\"Bone Name %d\" \"%s\"\n\"Effect Type %d\" %d\n\"Effect Params %d\" 0.03 0.015 %s\n",
                      i, BONES[i % 3], i, i % 2, i, i == 2 ? "-0.03" : "0.03");
        text += line;
    }
    return text + "}\n\n";
}

// The values go into the nested RangedWeapon section and own follows after it closes, directly in
// the weapon's section. Both must end their lines themselves, since nothing is added between them
// and the braces.
std::string RangedWeaponText(const char* className, const std::string& values, const std::string& own)
{
    return std::string("[") + className + "] \"Unknown\"\n{\n[RangedWeapon] \"Unknown\"\n{\n" + values +
           "}\n" + own + "}\n";
}

} // namespace

std::vector<NamedBlob> MakePlayerSettingsSeeds()
{
    std::vector<NamedBlob> out;
    out.push_back(
        SaveText("player.txt",
                 PlayerSettingsText(
                     "\"Height\" 1.740000\n\"Diameter\" 0.350000\n\"Max Slope\" 0.872665\n"
                     "\"Rotation Speed\" 6.500000\n\"Minimum Life\" 0.211000\n\"Walk speed factor\" 0.5\n"
                     "\"enable running\" 1\n\"can take damage\" 1\n\"damage powerup time\" 25\n",
                     RangedWeaponText("PickAxe", "\"magazin size\" 1\n", "") +
                         RangedWeaponText("Zapper",
                                          "\"Range\" 12\n\"hit damage\" 0.15\n\"magazin size\" 4\n"
                                          "\"muzzle flash color\" 0.6 0.85 1 1\n",
                                          "") +
                         RangedWeaponText("Shotgun", "\"ShotSpeed\" 10\n\"magazin size\" 3\n",
                                          "\"SpreadAngle\" 0.2618\n\"Projectile count\" 7\n"),
                     "3", 3)));
    // A height and diameter that make no capsule, a slope of NaN.
    out.push_back(
        SaveText("no_capsule.txt", PlayerSettingsText("\"Height\" 0.2\n\"Diameter\" 5\n\"Max Slope\" nan\n"
                                                      "\"Stepheight High\" -1\n",
                                                      "", "0", 0)));
    // Values past every limit: counts read as -1 and huge, lengths of 1e30.
    out.push_back(SaveText(
        "huge.txt",
        PlayerSettingsText(
            "\"Height\" 1e30\n\"Diameter\" -1\n\"Icepick length\" inf\n\"Minimum Life\" 4294967295\n",
            RangedWeaponText("Grabber", "\"Range\" 1e30\n\"magazin size\" -3\n",
                             "\"flyingBackSpeed\" 0\n\"minimumFlyingTime\" -1\n") +
                RangedWeaponText("Shotgun", "\"magazin size\" 100000\n", "\"Projectile count\" 1000000\n"),
            "4294967295", 2)));
    // The binary form: the table's first values, then the record stops short.
    BnsWriter writer;
    // The record's payload is just these five floats, 20 bytes, with no end marker after them.
    BigEndianWriter values;
    values.F32(2.0f).F32(0.6f).F32(0.5f).F32(0.01f).F32(0.2f);
    writer.AddRawRecord("Player", "Player", false, values.Take());
    out.emplace_back("player.bns", writer.Finish());
    return out;
}
