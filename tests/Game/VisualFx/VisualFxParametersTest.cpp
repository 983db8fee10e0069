// The technique settings: the level block's limits and textures, the blocks'
// places in the settings casts over the level's life.
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/CastManager.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <string>

using SerializationTest::StringFile;

namespace
{

using Local = VisualFxParameters::LocalParameters;

// The name given to Serialize is the one the block texts quote after each section header. The
// global test below follows the same rule with the shorter name "g".
void Read(Object& block, const std::string& text)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    block.Serialize(&reader, "VisualFx|GlobalShaderParametersLocal");
}

// Builds a level block with three nested sections. The desaturation goes in bare, as number text,
// while the texture name goes between quotes; a caller that gives no name still gets the
// IceTexture1 key in the text.
std::string LevelBlock(const char* desaturation, const char* iceTexture = "")
{
    // The first operand has to be a std::string: adjacent literals join by themselves, but +
    // between a literal and a const char* would not compile.
    return std::string("[GlobalShaderParametersLocal] \"VisualFx|GlobalShaderParametersLocal\"\n{\n"
                       "[GhostShader] \"VisualFx|GlobalShaderParametersLocal\"\n{\n\"GhostDesaturation\" ") +
           desaturation +
           "\n}\n[IceShader] \"VisualFx|GlobalShaderParametersLocal\"\n{\n\"IceTexture1\" \"" + iceTexture +
           "\"\n}\n[DetailMapShader] \"VisualFx|GlobalShaderParametersLocal\"\n{\n\"DetailScale\" 2.5\n}\n}\n";
}

TEST(VisualFxParameters, TheGhostDesaturationIsKeptWithinZeroAndOne)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // One value above the range, one below and one inside: 1.5 comes back as 1, -0.2 as 0, and
    // 0.25 unchanged.
    for (const Case& c : {Case{"1.5", 1.0f}, Case{"-0.2", 0.0f}, Case{"0.25", 0.25f}})
    {
        // A new block for each case, so that no value read earlier can pass for this one's.
        Local local;
        Read(local, LevelBlock(c.text));
        EXPECT_FLOAT_EQ(local.ghostDesaturation, c.expected) << c.text;
        // DetailScale stands in the last section, so this shows that reading went on past the
        // clamped value, and that 2.5 is not held to the same limit.
        EXPECT_FLOAT_EQ(local.detailScale, 2.5f);
    }
}

// The file names loaded since a count of requests, in order.
std::vector<std::string> LoadedSince(size_t before)
{
    std::vector<std::string> names;
    // The request list belongs to the shared manager and is not cleared here, so entries from
    // earlier reads remain. Callers note its size first and pass it in; if nothing was loaded
    // since, the result is empty.
    const auto& requests = TextureManager::Instance().requests;
    for (size_t i = before; i < requests.size(); ++i)
    {
        names.push_back(requests[i].fileName.c_str());
        // Checked for every request on the way, so each caller tests the heap hint as well as the
        // names. The name just added identifies a failing entry.
        EXPECT_EQ(requests[i].hint, HEAPHINT_MEM2) << names.back();
    }
    return names;
}

TEST(VisualFxParameters, EachKeyOfTheBlocksReadsIntoItsOwnMemberAndLoadsItsOwnTexture)
{
    VisualFxParameters::GlobalParameters global;
    size_t before = TextureManager::Instance().requests.size();
    // Every value differs from the others, so a key read into the wrong member shows up. The
    // opacities are sums of powers of two, which a float holds exactly, so EXPECT_EQ needs no
    // tolerance.
    StringFile globalFile(
        "[GlobalShaderParametersGlobal] \"g\"\n{\n[GhostShader] \"g\"\n{\n"
        "\"DistortionTexture\" \"ghost_wobble.tga\"\n}\n[DecalShader] \"g\"\n{\n"
        "\"AlphaBlendOpacity\" 0.125\n\"MultiplyOpacity\" 0.375\n\"AddOpacity\" 0.875\n}\n}\n");
    AsciiSerializer globalReader(&globalFile, false);
    global.Serialize(&globalReader, "g");
    EXPECT_STREQ(global.ghostDistortionTextureName.c_str(), "ghost_wobble.tga");
    EXPECT_EQ(global.decalOpacityAlphaBlend, 0.125f);
    EXPECT_EQ(global.decalOpacityMultiply, 0.375f);
    EXPECT_EQ(global.decalOpacityAdd, 0.875f);
    // Comparing the whole list also catches a texture that is requested twice or one that should
    // not be requested at all.
    EXPECT_EQ(LoadedSince(before), std::vector<std::string>{"ghost_wobble.tga"});

    Local local;
    // Counted again, because the global block's own texture is already in the list.
    before = TextureManager::Instance().requests.size();
    Read(local,
         "[GlobalShaderParametersLocal] \"VisualFx|GlobalShaderParametersLocal\"\n{\n[GhostShader] "
         "\"VisualFx|GlobalShaderParametersLocal\"\n{\n\"GhostDesaturation\" 0.625\n}\n"
         "[IceShader] \"VisualFx|GlobalShaderParametersLocal\"\n{\n\"IceTexture1\" "
         "\"frost_a.tga\"\n\"IceTexture2\" \"frost_b.tga\"\n"
         "\"IceTexture3\" \"frost_c.tga\"\n}\n[DetailMapShader] \"VisualFx|GlobalShaderParametersLocal\"\n{\n"
         "\"DetailTexture\" \"grain.tga\"\n\"DetailScale\" 6.5\n}\n}\n");
    EXPECT_EQ(local.ghostDesaturation, 0.625f);
    EXPECT_STREQ(local.iceTexture1Name.c_str(), "frost_a.tga");
    EXPECT_STREQ(local.iceTexture2Name.c_str(), "frost_b.tga");
    EXPECT_STREQ(local.iceTexture3Name.c_str(), "frost_c.tga");
    EXPECT_STREQ(local.detailTextureName.c_str(), "grain.tga");
    EXPECT_EQ(local.detailScale, 6.5f);
    // The order matters here: the three ice textures in turn, then the detail texture. The extra
    // parentheses keep the preprocessor from splitting the braced list into several macro
    // arguments at its commas.
    EXPECT_EQ(LoadedSince(before),
              (std::vector<std::string>{"frost_a.tga", "frost_b.tga", "frost_c.tga", "grain.tga"}));
}

TEST(VisualFxParameters, ReadingReleasesTheOldTexturesAndAnEmptyNameLeavesNone)
{
    // The count goes from the test's own 1 to 2 with the block's reference and must end at 1. The
    // test's share keeps it above zero while the block lets go of this stack object.
    Texture old("ice", 8, 8);
    old.AddReference(); // the block's
    Local local;
    // Pointer and name are set by hand, as if an earlier read had loaded the texture, so that the
    // next read has something to release.
    local.iceTexture1 = &old;
    local.iceTexture1Name = "ice";
    Read(local, LevelBlock("0"));
    EXPECT_EQ(local.iceTexture1, nullptr);
    EXPECT_TRUE(local.iceTexture1Name.IsEmpty());
    EXPECT_EQ(old.GetReferenceCount(), 1) << "the block gave its reference back";

    // A block that goes gives back all four.
    Texture ice1("ice1", 8, 8);
    Texture ice2("ice2", 8, 8);
    Texture ice3("ice3", 8, 8);
    Texture detail("detail", 8, 8);
    {
        // Lives only to the end of this inner scope; its destructor is what gives the references
        // back. The textures are declared outside and so outlive it.
        Local dying;
        // Slot and texture are paired by index, which lets one loop fill all four members. Each
        // texture goes from 1 reference to 2 there.
        Texture** slots[] = {&dying.iceTexture1, &dying.iceTexture2, &dying.iceTexture3,
                             &dying.detailTexture};
        Texture* textures[] = {&ice1, &ice2, &ice3, &detail};
        for (int i = 0; i < 4; ++i)
        {
            textures[i]->AddReference();
            *slots[i] = textures[i];
        }
    }
    for (const Texture* texture : {&ice1, &ice2, &ice3, &detail})
        EXPECT_EQ(texture->GetReferenceCount(), 1) << texture->GetName();
}

TEST(VisualFxParameters, TheBlocksJoinTheirCastsAndTheLevelBlockLivesWithTheLevel)
{
    CastManager& casts = CastManager::Instance();
    // The order fixes the indices used below: cast[0] is Global, cast[1] Effects and cast[2]
    // Level.
    const char* names[] = {"Global", "Effects", "Level"};
    bool made[3] = {};
    Cast* cast[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        // A cast that already exists is used as it is. Only those created here are marked in made,
        // and only those are destroyed at the end.
        cast[i] = casts.GetCast(String(names[i]));
        if (cast[i] == nullptr)
        {
            cast[i] = casts.CreateCast(String(names[i]), String(""), Cast::GROUP_PERSISTENT);
            made[i] = true;
        }
    }
    {
        // Scoped so that the parameters are destroyed before the casts they joined.
        VisualFxParameters parameters;
        parameters.Init();
        ASSERT_TRUE(parameters.isInitialised);
        // One call enters two blocks in two casts: the global shader parameters in Global and the
        // enemy death effects in Effects. The members must point at the very objects the
        // parameters hold, not at copies.
        parameters.AddToGlobalCast();
        CastMember* global = cast[0]->FindMember("VisualFx|GlobalShaderParametersGlobal", 0);
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->object, parameters.globalParameters);
        CastMember* death = cast[1]->FindMember("VisualFx|EnemyDeathFxParameters", 0);
        ASSERT_NE(death, nullptr);
        EXPECT_EQ(death->object, parameters.enemyDeathFx);

        // Init leaves the level block unmade. OnLevelInit creates it, so AddToLevelCast has to
        // come after that.
        EXPECT_EQ(parameters.localParameters, nullptr);
        parameters.OnLevelInit();
        ASSERT_NE(parameters.localParameters, nullptr);
        parameters.AddToLevelCast();
        CastMember* local = cast[2]->FindMember("VisualFx|GlobalShaderParametersLocal", 0);
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->object, parameters.localParameters);
        // Leaving the level must clear the pointer and also take the member out of the cast, which
        // would otherwise still refer to the block.
        parameters.OnLevelExit();
        EXPECT_EQ(parameters.localParameters, nullptr);
        EXPECT_EQ(cast[2]->FindMember("VisualFx|GlobalShaderParametersLocal", 0), nullptr);

        // Exit does the same for the two blocks that lasted beyond the level.
        parameters.Exit();
        EXPECT_FALSE(parameters.isInitialised);
        EXPECT_EQ(cast[0]->FindMember("VisualFx|GlobalShaderParametersGlobal", 0), nullptr);
        EXPECT_EQ(cast[1]->FindMember("VisualFx|EnemyDeathFxParameters", 0), nullptr);
    }
    for (int i = 0; i < 3; ++i)
        if (made[i])
            casts.DestroyCast(String(names[i]));
}

} // namespace
