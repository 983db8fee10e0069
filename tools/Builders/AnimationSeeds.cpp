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
        const char* extensions[] = {".gr2", ".grr", ".grz"};
        for (int i = 0; i < 3; ++i)
            out.emplace_back(base + extensions[i], std::vector<unsigned char>(forms[i].begin(), forms[i].end()));
    }
    return out;
}
