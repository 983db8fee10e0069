/*
 * Turns the animation fixtures into files in memory, and supplies two figure texts, one well
 * formed and one with mistakes. Each fixture is written in all three forms, so five contents give
 * fifteen blobs, named by content and extension, such as "hero.gr2".
 */
#include "tools/Builders/AnimationSeeds.h"

#include "tools/Builders/AnimationFixtures.h"

std::vector<NamedBlob> MakeAnimationSeeds()
{
    std::vector<NamedBlob> out;
    const std::pair<const char*, AnimationFile::Content> contents[] = {
        {"hero", AnimationFixtures::RigModel()},
        {"walk", AnimationFixtures::RigWalk()},
        {"wave", AnimationFixtures::RigWave()},
        {"camera", AnimationFixtures::CameraRigModel()},
        {"path", AnimationFixtures::CameraPath()},
    };
    for (const auto& [name, content] : contents)
    {
        const std::string base = name;
        const std::vector<uint8_t> forms[] = {AnimationFile::WriteSectioned(content), AnimationFile::WriteImage(content),
                                              AnimationFile::WritePacked(content)};
        // Runs parallel to the forms above: entry i must be the extension of form i, or blobs get
        // the wrong name.
        const char* extensions[] = {".gr2", ".grr", ".grz"};
        for (int i = 0; i < 3; ++i)
            out.emplace_back(base + extensions[i], std::vector<unsigned char>(forms[i].begin(), forms[i].end()));
    }
    return out;
}

std::vector<NamedBlob> MakeAnimationTextSeeds()
{
    const std::string figure = R"(skeleton Rig
bone root at 0 0.9 0
bone spine at 0 0.3 0 parent root
bone head at 0 0.5 0 parent spine
material Skin colour 0.8 0.6 0.5
material "Coat Blue" colour 0.1 0.2 0.6
model rig
model body file body_mesh
box spine -0.2 -0.3 -0.1 0.2 0.3 0.1 material "Coat Blue"
box head -0.1 0 -0.1 0.1 0.2 0.1 material Skin
clip walk duration 1
key root 0 position 0 0.9 0
key root 1 position 0 0.9 1.4
key spine 0 turn 0 1 0 0
key spine 0.5 turn 0 1 0 10 position 0 0.3 0
clip look duration 0.5 file look_overlay
key head 0.5 turn 1 0 0 -20
)";
    // The bone "arm" names a parent that was never given, so its line is refused, and the box then
    // refers to a bone and a material that do not exist.
    const std::string bad = "bone root at 0 0 0\nbone arm at 1 0 0 parent leg\nmodel m\nbox arm 0 0 0 1 1 1 material x\n";
    return {{"figure.txt", std::vector<unsigned char>(figure.begin(), figure.end())},
            {"bad.txt", std::vector<unsigned char>(bad.begin(), bad.end())}};
}
