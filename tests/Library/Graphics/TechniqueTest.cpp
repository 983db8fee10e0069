// Shared techniques by name, and materials with their textures and observers.
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GenericFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks that a technique is shared by its name and that a material tells its observers of its end
// before it releases its textures. The registration objects at file scope enter their creators in
// the factory before any test runs, and Technique::GetTechnique makes instances from them by name.
// The material tests write observer and texture endings into one log, so that their order can be
// compared.
class PlainTestTechnique : public Technique
{
};

// One class under two names tells an instance per name from an instance per class.
FactoryRegister<Technique, PlainTestTechnique> registerA("PlainTestTechniqueA");
FactoryRegister<Technique, PlainTestTechnique> registerB("PlainTestTechniqueB");

class TechniqueTest : public ::testing::Test
{
protected:
    // Shared techniques outlive a test body, so they are dropped here; pointers from GetTechnique
    // must not be used after this.
    void TearDown() override { Technique::DestroyAllTechniques(); }
};

TEST_F(TechniqueTest, OneInstancePerNameAndANameThatFailedStaysNull)
{
    Technique* a = Technique::GetTechnique("PlainTestTechniqueA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Technique::GetTechnique("PlainTestTechniqueA"), a);
    Technique* b = Technique::GetTechnique("PlainTestTechniqueB");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "two names of one class are two instances";
    EXPECT_FLOAT_EQ(a->blendWeight, 1.0f);
    EXPECT_EQ(a->priority, 0);

    EXPECT_EQ(Technique::GetTechnique("LateTestTechnique"), nullptr);
    // Registered afterwards: the factory is not asked again.
    GenericFactory<Technique>::Instance()->Replace(
        "LateTestTechnique", {&FactoryRegister<Technique, PlainTestTechnique>::CreateInstance,
                              &FactoryRegister<Technique, PlainTestTechnique>::TypeEquals});
    EXPECT_EQ(Technique::GetTechnique("LateTestTechnique"), nullptr);
    // The factory is one object for the whole process, so the entry added by hand is overwritten
    // before other tests run.
    GenericFactory<Technique>::Instance()->Replace("LateTestTechnique", {nullptr, nullptr});
}

// Notes its end on the error stream, which a death test reads.
class NotingTechnique : public Technique
{
public:
    ~NotingTechnique() override { std::fputs("technique freed\n", stderr); }
};

FactoryRegister<Technique, NotingTechnique> registerNoting("NotingTestTechnique");

TEST(TechniqueRegistryTest, TechniquesStillSharedWhenTheProgramEndsAreFreedWithTheRegistry)
{
    // A fresh process: a forked copy of one with loader threads may hang in its exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child frees nothing itself. std::exit runs the destructors of static objects, so the
    // text can reach the error stream only if one of them frees the technique.
    EXPECT_EXIT(
        {
            Technique::GetTechnique("NotingTestTechnique");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "technique freed");
}

// A texture that notes when it dies.
class NotingTexture : public Texture
{
public:
    NotingTexture(std::vector<std::string>& log_, const char* name) : Texture(name, 4, 4), log(log_) {}
    // The base part is still whole while this body runs, so GetName can be used. The log is held
    // by reference and must outlive the texture.
    ~NotingTexture() override { log.push_back(std::string("free ") + GetName()); }
    std::vector<std::string>& log;
};

class NotingObserver : public MaterialObserver
{
public:
    NotingObserver(std::vector<std::string>& log_, const char* name_) : log(log_), name(name_) {}
    void OnDestroy(BaseMaterial*) override { log.push_back("observer " + name); }
    std::vector<std::string>& log;
    std::string name;
};

TEST(MaterialTest, ObserversHearOfTheEndBeforeAnyTextureIsReleased)
{
    std::vector<std::string> log;
    NotingObserver first(log, "1"), second(log, "2");
    {
        Material material;
        // With false the material takes over the reference that new gave, so the test releases
        // nothing itself.
        material.AddTexture(new NotingTexture(log, "a"), false);
        material.AddTexture(new NotingTexture(log, "b"), false);
        material.AddObserver(&first);
        material.AddObserver(&second);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"observer 1", "observer 2", "free a", "free b"}));
}

TEST(MaterialTest, SettingTheTextureAlreadyThereKeepsItsCount)
{
    Texture* texture = new Texture("t", 4, 4);
    {
        BaseMaterial material;
        material.AddTexture(texture, true);
        EXPECT_EQ(texture->GetReferenceCount(), 2);
        material.SetTexture(0, texture, true);
        // The count is 1 from new and 2 after AddTexture; setting the same texture again must
        // leave it at 2.
        EXPECT_EQ(texture->GetReferenceCount(), 2);
        material.SetTexture(5, texture, true); // no such stage: nothing happens
        EXPECT_EQ(texture->GetReferenceCount(), 2);
    }
    EXPECT_EQ(texture->GetReferenceCount(), 1);
    texture->RemoveReference();
}

TEST(MaterialTest, AlphaSortingFollowsTheCollectionsBlending)
{
    Texture* texture = new Texture("t", 4, 4);
    Material material;
    EXPECT_FALSE(material.alphaSorting);
    material.renderStates.Set(RenderStates::ALPHA_BLENDING, 1, 0);
    // Adding a texture also brings alphaSorting up to date with the blending state set just
    // before.
    material.AddTexture(texture, false);
    EXPECT_TRUE(material.alphaSorting);
    ASSERT_NE(material.renderStates.Find(RenderStates::TEXTURE, 0), nullptr);
    EXPECT_EQ(RenderStates::ValueToTexture(*material.renderStates.Find(RenderStates::TEXTURE, 0)), texture);
    // A stage without a texture still has an entry, whose value is null, so the result of Find can
    // be dereferenced.
    EXPECT_EQ(RenderStates::ValueToTexture(*material.renderStates.Find(RenderStates::TEXTURE, 7)), nullptr);
    material.renderStates.Set(RenderStates::ALPHA_BLENDING, 0, 0);
    material.UpdateRenderStates();
    EXPECT_FALSE(material.alphaSorting);
    EXPECT_FALSE(material.GetUseAlpha());
    texture->useAlpha = true;
    EXPECT_TRUE(material.GetUseAlpha());
    // One texture is present and two are reserved, so the answer is false.
    material.ReserveTextures(2);
    EXPECT_FALSE(material.AllReservedTexturesAvailable());
}

} // namespace
