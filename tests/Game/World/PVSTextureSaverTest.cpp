/*
 * Checks that textures of an outgoing sector stay referenced while the sectors that replace it
 * still stream files of the same name. The fixture sets up one outgoing and two incoming sectors
 * with probes, whose texture and file lists decide what counts as shared. Each test runs a switch,
 * then reads reference counts: 1 is the fixture's own reference, and whatever lies above it is
 * held by the saver.
 */
#include "Game/World/PVSTextureSaver.h"

#include "Game/World/Sector.h"
#include "Library/Graphics/Texture.h"
#include "tests/Game/World/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using WorldTest::ProbeObject;

class PVSTextureSaverTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
        outgoing = AddSector("Out", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
        incoming = AddSector("In", AABB(Vector3(2, 0, 0), Vector3(3, 1, 1)));
        second = AddSector("Second", AABB(Vector3(4, 0, 0), Vector3(5, 1, 1)));
        FinishSettings();
        // The outgoing sector draws with two textures; the incoming one needs
        // a file of the first one's name (other folder, other case).
        shared = new Texture("data/wii/level001/textures/Moss.tpl", 4, 4);
        own = new Texture("data/wii/level001/textures/bark.tpl", 4, 4);
        probes["Out"]->ownTextures = {shared, own};
        probes["In"]->resourceFiles = {"<PP>/Other/MOSS.TPL"};
        // Only this build's files count: the PC build's list would hold the other.
        probes["In"]->pcResourceFiles = {"<PP>/Other/bark.tpl"};
    }
    // The savers are locals of the test bodies, so they are gone before the fixture gives up its
    // own references here.
    void TearDown() override
    {
        shared->RemoveReference();
        own->RemoveReference();
        LevelFixture::TearDown();
    }

    // One whole switch. Sectors are named between BeginSwitch and EndSwitch, and the unloaded one
    // is the outgoing sector in every test.
    void Switch(PVSTextureSaver& saver, Sector* in)
    {
        saver.BeginSwitch();
        saver.AddLoadSector(in);
        saver.AddUnloadSector(outgoing);
        saver.EndSwitch();
    }

    Sector* outgoing = nullptr;
    Sector* incoming = nullptr;
    Sector* second = nullptr;
    Texture* shared = nullptr;
    Texture* own = nullptr;
};

TEST_F(PVSTextureSaverTest, TexturesSharedByFileNameAreHeldUntilTheIncomingSectorsAreReady)
{
    PVSTextureSaver saver;
    probes["In"]->texturesReady = false;
    Switch(saver, incoming);
    EXPECT_FALSE(saver.IsInBeginEnd());
    EXPECT_TRUE(saver.NeedsUpdateCall());
    EXPECT_EQ(shared->GetReferenceCount(), 2);
    // The bark file stands only in the PC list, so it finds no match and keeps the fixture's
    // single reference.
    EXPECT_EQ(own->GetReferenceCount(), 1);

    saver.Update(); // the incoming sector still streams
    EXPECT_EQ(shared->GetReferenceCount(), 2);
    probes["In"]->texturesReady = true;
    saver.Update();
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    EXPECT_FALSE(saver.NeedsUpdateCall());
    EXPECT_EQ(saver.GetLoadSectorCount(), 0u);
}

TEST_F(PVSTextureSaverTest, SectorsThatShareNoTextureFileHoldNothing)
{
    PVSTextureSaver saver;
    Switch(saver, second);
    EXPECT_FALSE(saver.NeedsUpdateCall());
    EXPECT_EQ(shared->GetReferenceCount(), 1);
}

TEST_F(PVSTextureSaverTest, TwoSwitchesBeforeTheReleaseWaitForBothIncomingSets)
{
    PVSTextureSaver saver;
    probes["In"]->texturesReady = false;
    probes["Second"]->texturesReady = false;
    Switch(saver, incoming);
    Switch(saver, second); // In is still awaited: the shared texture is held again
    // Second lists no files itself, so this hold comes from In: 1 of the fixture plus one for each
    // switch makes 3.
    EXPECT_EQ(shared->GetReferenceCount(), 3);
    probes["In"]->texturesReady = true;
    saver.Update();
    // In is ready, but the holds of both switches stay until Second is ready too.
    EXPECT_EQ(shared->GetReferenceCount(), 3);
    probes["Second"]->texturesReady = true;
    saver.Update();
    EXPECT_EQ(shared->GetReferenceCount(), 1);
}

TEST_F(PVSTextureSaverTest, ShutdownReleasesHeldTexturesAtOnce)
{
    PVSTextureSaver saver;
    probes["In"]->texturesReady = false;
    Switch(saver, incoming);
    saver.OnShutdown();
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    EXPECT_FALSE(saver.NeedsUpdateCall());
}

TEST_F(PVSTextureSaverTest, ASaverGoingAwayReleasesWhatItHolds)
{
    {
        // The inner scope ends the saver's life while In is still not ready, so only its
        // destructor can release the texture.
        PVSTextureSaver saver;
        probes["In"]->texturesReady = false;
        Switch(saver, incoming);
        EXPECT_EQ(shared->GetReferenceCount(), 2);
    }
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    EXPECT_EQ(own->GetReferenceCount(), 1);
}

} // namespace
