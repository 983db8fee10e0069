/*
 * Assembles sample files in memory, nearly all as text of nested blocks with quoted keys, and
 * returns them as named byte blobs. The text goes into one string from the outer block inwards, so
 * each function must itself append the closing brace of what it opened. The small helpers wrap the
 * caller's key lines in a block and turn finished text into bytes. Counts written in the text are
 * typed by hand and have to be changed together with the entries they count. Nothing is shared
 * between calls and nothing is random, so a call gives the same bytes each time.
 */
#include "tools/Builders/EnemySeeds.h"

#include <string>

namespace
{

// Copies the characters one for one, without a terminating zero, so the blob is exactly as long as
// the text.
NamedBlob Blob(const std::string& name, const std::string& text)
{
    return NamedBlob(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// The name appears twice, on the class element and on its inner parameter section. The keys go in
// front of a closing brace as they are, so they must end with a newline or the brace would land on
// the last key's line. The symbol lines come after that brace and so belong to the class element,
// not to its parameters.
std::string ClassBlock(const std::string& name, const std::string& keys)
{
    return "class type: \"EnemyClassParameters\"\n[EnemyClassParameters] \"" + name + "\"\n{\n[Parameters] \"" +
           name + "\"\n{\n" + keys + "}\n\"SymbolCount\" 2\n\"Highest Symbol\" 3\n\"symbol0\" \"abc\"\n" +
           "\"symbol1\" \"\"\n}\n";
}

} // namespace

std::vector<NamedBlob> MakeEnemySettingsSeeds()
{
    // This outer block stays open while the class blocks are appended and is closed by the last
    // append, so a new class has to go in between.
    std::string text = "[EnemySettings] \"Enemy|Enemy Settings\"\n{\n";
    text += "class type: \"EnemyGlobalParameters\"\n[EnemyGlobalParameters] \"Global Parameters\"\n{\n"
            "[Parameters] \"Global Parameters\"\n{\n\"hit animation delay\" 0.300000\n"
            "\"finishing move freeze time\" 3.000000\n}\n}\n";
    // The two blocks made by the helper carry different keys: four for the farmer and a single one
    // for the monk, so sections of unequal length follow each other.
    text += ClassBlock("Farmer 1", "\"Turn angle per second\" 70.000000\n\"life energy\" 1.900000\n"
                                   "\"farmer melee attack count\" 2\n\"tilt player cam for enemy\" 0\n");
    text += ClassBlock("Monk 1", "\"hold start distance\" 4.000000\n");
    // Written out by hand because the helper fixes the class type and adds symbol lines, and this
    // block has another type and no symbols.
    text += "class type: \"ClimberParameters\"\n[ClimberParameters] \"Climber1 Params\"\n{\n"
            "[Parameters] \"Climber1 Params\"\n{\n\"Enemy1 do grabber chance\" 0.400000\n}\n}\n";
    // Closes the settings block opened at the top.
    text += "}\n";
    return {Blob("enemies.txt", text)};
}

std::vector<NamedBlob> MakeEnemyPathSeeds()
{
    // The point count of 3 matches Position0 to Position2, numbered from zero. The enabled flag
    // sits in a nested element that bears the same name as the path.
    const std::string path = "[EnemyPath] \"Patrol\"\n{\n[GameElement] \"Patrol\"\n{\n\"Enabled\" 1\n}\n"
                             "\"node check distance\" 1.000000\n\"Path Mode\" 1\n\"Point Count\" 3\n"
                             "\"Position0\" 0.000000 0.000000 0.000000\n\"Position1\" 4.000000 0.000000 0.000000\n"
                             "\"Position2\" 4.000000 0.000000 4.000000\n}\n";
    // The sparse counterpart: the other path mode, no nested element, and a point count of 1 with
    // no position line to go with it.
    const std::string loop = "[EnemyPath] \"Patrol\"\n{\n\"Path Mode\" 0\n\"Point Count\" 1\n}\n";
    return {Blob("path.txt", path), Blob("loop.txt", loop)};
}

std::vector<NamedBlob> MakeGhostEntitySeeds()
{
    // The symbols are spelled out here and the random flag is 0. The next text sets the flag to 1
    // and gives a count of 5 in place of the letters, so the two cover both ways of stating
    // symbols.
    const std::string fixed = "[GhostEntity] \"Statue\"\n{\n\"decrease physical/second\" 0.300000\n"
                              "\"life energy\" 2.000000\n\"symbols visible life\" 0.500000\n"
                              "\"randomSymbolString\" 0\n\"symbols\" \"abcd\"\n\"symbolsVisibleDistance\" 20.000000\n"
                              "\"symbols rippable\" 1\n\"immortal\" 0\n}\n";
    const std::string random = "[GhostEntity] \"Statue\"\n{\n\"randomSymbolString\" 1\n\"symbolCount\" 5\n}\n";
    // The save section has its own key names under the same element header: life is "life" here
    // but "life energy" in the entity's keys, and the rippable flag is written as one word.
    const std::string save = "[GhostEntity] \"Statue\"\n{\n\"symbolsRipped\" 1\n\"life\" 0.250000\n"
                             "\"physicalTime\" 1.000000\n\"symbolsRippable\" 0\n}\n";
    return {Blob("fixed.txt", fixed), Blob("random.txt", random), Blob("save.txt", save)};
}

std::vector<NamedBlob> MakeEnemyPresetsSeeds()
{
    // The count of 2 stands for the two preset sections that follow. Both have the same element
    // name and differ only by their "Preset Name" key.
    const std::string presets =
        "[EnemyParametersPresets] \"Enemyparameter Presets\"\n{\n\"Presets Count\" 2\n"
        "[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"Guard\"\n\"Passive Behaviour\" 1\n"
        "\"Max move Distance\" 5.000000\n\"summit stuck loop\" 3\n}\n"
        "[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"Scout\"\n\"Invisible\" 1\n}\n}\n";
    // With "none" as the preset the enemy carries its own parameter section. The next text names
    // "Guard" instead, which is the first preset of the text above, and carries no section.
    const std::string own = "[ParameterPresets] \"Enemy\"\n{\n\"Use Presets\" \"none\"\n"
                            "[EnemyParameters] \"EnemyParameters\"\n{\n[Parameters] \"EnemyParameters\"\n{\n"
                            "\"Random appear time\" 4.000000\n\"Enable movement\" 0\n}\n}\n}\n";
    const std::string used = "[ParameterPresets] \"Enemy\"\n{\n\"Use Presets\" \"Guard\"\n}\n";
    // Big-endian "Presets Count" 1, an inline name, then a few values.
    const std::vector<unsigned char> binary = {0,   0, 0, 1, 255, 'G',  'u',  'a', 'r',
                                               'd', 0, 1, 0, 0,   0x40, 0xa0, 0,   0};
    return {Blob("presets.txt", presets), Blob("own.txt", own), Blob("used.txt", used),
            NamedBlob("presets.bns", binary)};
}

std::vector<NamedBlob> MakeLightningAttackFxSeeds()
{
    // Like the class blocks, the keys are put directly before the closing brace and must end with
    // a newline.
    const auto bolt = [](const std::string& name, const std::string& keys)
    { return "class type: \"Lightning\"\n[Lightning] \"" + name + "\"\n{\n" + keys + "}\n"; };
    std::string text = "[Lightnings] \"Lightnings\"\n{\n";
    text += bolt("Lightning 0", "\"Num Iterations\" 4\n\"Render Size\" 0.150000\n");
    text += bolt("Lightning 1", "\"Num Iterations\" 4\n");
    // The two tips belong to the outer block and stand between the plain bolts and the danger
    // bolts, so the bolts are not one unbroken run.
    text += "\"Right Tip\" 0.000000 0.200000 0.000000\n\"Left Tip\" 0.000000 0.200000 0.000000\n";
    text += bolt("DangerLightning 0", "\"Num Iterations\" 3\n\"Fork Probability\" 0.500000\n");
    // The danger bolts jump from 0 to 3, so the numbers in the names have a gap.
    text += bolt("DangerLightning 3", "\"Num Iterations\" 6\n");
    text += "[Timings] \"Unknown\"\n{\n\"Billboards\" 1.280000\n\"GoToHeaven 1\" 3.500000\n"
            "\"GoToHeaven 2\" 3.800000\n\"DisableRight\" 4.000000\n\"Danger Fade In Time\" 2.500000\n"
            "\"Danger Time Start\" 4.000000\n\"Danger Time End\" 4.500000\n}\n";
    // These values follow the closed timings section and belong to the outer block again. The
    // final brace here closes that outer block.
    text += "\"Max screen alpha\" 0.800000\n\"Heaven Y Offset\" 20.000000\n\"Danger Height\" 6.000000\n"
            "\"Max Range Dist For Lightning Color\" 3.000000\n\"Wave Time Offset\" 0.100000\n}\n";
    // The first bolt's "Enabled", "Visible" and "Active" flags and its iteration count.
    const std::vector<unsigned char> binary = {1, 1, 0, 0, 0, 0, 5};
    return {Blob("lightnings.txt", text), NamedBlob("lightnings.bns", binary)};
}

std::vector<NamedBlob> MakeWeakSpotSeeds()
{
    std::string text;
    // Each pass appends one complete spot, so the three stand side by side with no block around
    // them.
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "weakSpots" + std::to_string(i);
        // The spot itself is called "Unknown" and the numbered name is on the ghost entity nested
        // in it. The bone index is one less than the loop counter, so the spots get -1, 0 and 1,
        // which includes a negative index.
        text += "class type: \"WeakSpot\"\n[WeakSpot] \"Unknown\"\n{\n[GhostEntity] \"" + name +
                "\"\n{\n\"life energy\" 2.000000\n\"symbols\" \"ab\"\n}\n\"Bone Index\" " + std::to_string(i - 1) +
                "\n\"Radius\" 0.500000\n\"angleY\" 0.000000\n\"angle opening\" 3.141593\n}\n";
    }
    // The two pointers come after the spots at the same level, and each lists the one element that
    // its count states.
    text += "[GameElementPointer] \"Weak Spot Active\"\n{\n\"GameElementsCount\" 1\n\"Element0\" \"SpotsLive\"\n}\n"
            "[GameElementPointer] \"Weak spot Destroyed\"\n{\n\"GameElementsCount\" 1\n"
            "\"Element0\" \"SpotsDead\"\n}\n";
    const std::vector<unsigned char> binary = {0, 0, 0, 2, 0x3f, 0, 0, 0, 0x40, 0x49, 0x0f, 0xdb};
    return {Blob("spots.txt", text), NamedBlob("spots.bns", binary)};
}
