/*
 * Builds the wind-profile seed corpus from one table of profiles, so the text seeds and the binary
 * seed carry the same settings. Text turns a table row into a settings section and Values turns it
 * into the body of a binary record. MakeWindProfileSeeds joins all sections into one text, adds
 * two smaller texts for special cases, and hands every row to a BnsWriter for the last blob. A
 * setting added to the profile has to be added to both helpers.
 */
#include "tools/Builders/WindProfileSeeds.h"

#include "Library/Main/BinarySerializer.h"
#include "tools/Builders/BigEndianWriter.h"
#include "tools/Builders/BnsWriter.h"

#include <string>

namespace
{
struct Profile
{
    const char* name;
    // Parallel to KEYS: values[i] is written under KEYS[i], so a change of order here needs the
    // same change there.
    float values[7]; // base, variances, change times, fade times
    bool influence, damage;
};

// MakeWindProfileSeeds picks the row at index 2 for limits.txt, so new rows belong at the end.
const Profile PROFILES[] = {
    {"WindProfiles|Wind 1", {0.45f, -0.1f, 0.15f, 1.5f, 3.0f, 0.8f, 1.5f}, false, false},
    {"WindProfiles|Hazardous Wind", {0.9f, 0.0f, 0.1f, 1.0f, 2.0f, 0.5f, 1.0f}, true, true},
    // Values past their limits and a fade of no time.
    {"WindProfiles|Wind 3", {1.5f, -2.0f, 2.0f, -1.0f, 0.0f, 0.0f, 0.0f}, true, false},
    {"WindProfiles|After Blow", {0.95f, 0.01f, 0.04f, 1.0f, 3.0f, 0.5f, 1.0f}, true, true},
};

const char* const KEYS[7] = {"Base Strength",
                             "Minimum Variance",
                             "Maximum Variance",
                             "Min Time between variance changes",
                             "Max Time between variance changes",
                             "Min fade time",
                             "Max fade time"};

std::string Text(const Profile& p)
{
    // Appended, not concatenated: GCC warns falsely on a sum of temporaries.
    std::string text = "OBJECT START\nclass type: \"WindProfile\"\n[WindProfile] \"";
    text += p.name;
    text += "\"\n{\n";
    for (int i = 0; i < 7; ++i)
        text.append("\"").append(KEYS[i]).append("\" ").append(std::to_string(p.values[i])).append("\n");
    text += std::string("\"Influence Player\" ") + (p.influence ? "1" : "0") + "\n";
    text += std::string("\"Damage Player\" ") + (p.damage ? "1" : "0") + "\n";
    text += "\"Damage\" 0.100000\n\"Damage frequency\" 3.000000\n}\n";
    return text;
}

// A record's values in the order the profile serializes them.
std::vector<unsigned char> Values(const Profile& p)
{
    BigEndianWriter w;
    for (float v : p.values)
        w.F32(v);
    // The two floats repeat the damage and damage frequency that Text writes as 0.100000 and
    // 3.000000; the end marker closes the record's values.
    w.U8(p.influence ? 1 : 0).U8(p.damage ? 1 : 0).F32(0.1f).F32(3.0f).U32(BinarySerializer::END_MARKER);
    return std::vector<unsigned char>(w.Data().begin(), w.Data().end());
}
} // namespace

std::vector<NamedBlob> MakeWindProfileSeeds()
{
    std::vector<NamedBlob> out;
    std::string all;
    for (const Profile& p : PROFILES)
        all += Text(p);
    out.push_back(TextBlob("profiles.txt", all));
    out.push_back(TextBlob("limits.txt", Text(PROFILES[2])));
    // A profile whose name the cast does not hold, and a system section.
    out.push_back(TextBlob("unknown.txt", "OBJECT START\nclass type: \"WindProfile\"\n[WindProfile] "
                                          "\"WindProfiles|Wind 9\"\n{\n\"Base Strength\" 0.5\n}\nOBJECT START\n"
                                          "class type: \"WindSystem\"\n[WindSystem] \"WindSystem|WindSystem\"\n{\n}\n"));
    BnsWriter writer;
    for (const Profile& p : PROFILES)
        writer.AddRawRecord("WindProfile", p.name, false, Values(p));
    out.emplace_back("profiles.bns", writer.Finish());
    return out;
}
