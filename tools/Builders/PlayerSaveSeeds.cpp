#include "tools/Builders/PlayerSaveSeeds.h"

#include "tools/Builders/BigEndianWriter.h"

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

struct PlayerSave
{
    bool visible, enabled;
    const char* life;
    float lifeValue;
    int weapon;
    bool hasPickAxe;
};

std::string PlayerText(const PlayerSave& save, bool withCamera)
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
    text += "[Player parameters] \"Player parameters\"\n{\n" + std::string(values) + "}\n";
    text += "[Player Cameras] \"Player Cameras\"\n{\n";
    if (withCamera)
        text += "class type: \"Camera\"\n[Camera] \"PlayerCam 0\"\n{\n}\n";
    text += "}\n}\n\n";
    return text;
}

// Values in the order the player writes them, the default camera last.
BigEndianWriter PlayerBytes(const PlayerSave& save)
{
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
    out.push_back(SaveBytes("player.bin", PlayerBytes(normal)));
    out.push_back(SaveBytes("low_life.bin", PlayerBytes(low)));
    out.push_back(SaveBytes("high_life.bin", PlayerBytes(high)));
    // Cut inside the parameters, and the camera's end marker wrong.
    BigEndianWriter cut = PlayerBytes(normal);
    out.emplace_back("cut.bin", std::vector<unsigned char>(cut.Data().begin(), cut.Data().begin() + 9));
    BigEndianWriter marker = PlayerBytes(normal);
    std::vector<unsigned char> wrongEnd(marker.Data().begin(), marker.Data().end());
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
    many.S32(0x7FFFFFFF).S32(1400).S32(-5).U8(1).S32(1420);
    out.push_back(SaveBytes("counts.bin", many));
    BigEndianWriter missions;
    missions.S32(0).S32(100000).S32(7);
    out.push_back(SaveBytes("missions.bin", missions));
    return out;
}
