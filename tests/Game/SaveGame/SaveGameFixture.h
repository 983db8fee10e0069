/*
 * Gives save-game tests a known world built on process-wide singletons. SetUp brings up the file
 * layer first, then puts pictures and texts in place, resets the manager and registers two objects
 * in the cast; TearDown undoes this, with the file layer last. Tests then drive the manager
 * through saves and compare its files, reading and writing them directly in the flash folder.
 */
#pragma once
// A flash folder and a disc with the banner pictures and the texts the save
// games name, a fresh save-game manager over them, and a cast "SaveGame" of
// two objects that keep save data.

#include "Game/SaveGame/SaveGameManager.h"
#include "tests/Game/SaveGame/SaveGameReset.h"
#include "Game/World/World.h"
#include "Library/Base/Object.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/NandFileSystem.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/Serializer.h"
#include "Library/Text/TextManager.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tools/Builders/ImageWriters.h"

#include <string>
#include <vector>

class SavedThing : public Object
{
public:
    const char* GetClassName() const override { return "SavedThing"; }
    bool IsUsingSaveData() const override { return true; }
    // Serves both saving and loading, as the serializer decides the direction. Section and
    // SectionEnd have to stay paired.
    void SerializeSaveData(Serializer* serializer, const char* name) override
    {
        serializer->Section("SavedThing", name);
        serializer->Update("Value", &value);
        // Repeating the line lets a test make a record grow while each line stays short.
        for (int i = 0; i < labelCopies; ++i)
            serializer->Update("Label", label);
        serializer->SectionEnd();
    }
    int value = 0;
    String label;
    int labelCopies = 1;
};

class SaveGameTest : public FileLayerTest
{
protected:
    // The game's own folder inside the flash folder; the file helpers below put it in front of a
    // name.
    static constexpr const char* HOME = "title/00010000/5a415645/data/";

    void SetUp() override
    {
        FileLayerTest::SetUp();
        NandFileSystem::Instance().Init();
        FileSystem::Instance().Init();
        FileSystem::Instance().SetShortcut("<PP>", "wii");
        PutBannerPictures(24576, 4608);
        const std::string table = "20000;Demo Title;\r\n20001;Demo Comment;\r\n70120;Empty;\r\n"
                                  "20102;Damaged;\r\n60003;The Fountain;\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
        ResetManager();
        // Level 3 is what the slot records are expected to hold, and its text is "The Fountain".
        World::Instance().currentLevelId = 3;
        cast = CastManager::Instance().CreateCast("SaveGame", "", Cast::GROUP_GAMESTATE);
        // One name carries this cast's own prefix and the other a foreign one, so both ways of
        // writing a name are covered.
        cast->AddMember(&stick, "SaveGame|Stick1", false, false);
        cast->AddMember(&other, "Other|X", false, false);
        MainProgram::Instance().nextGame.Clear();
    }
    void TearDown() override
    {
        saves.Exit();
        ResetManager();
        saves.Exit();
        // The cast refers to stick and other, which are members of the fixture, so it has to go
        // before they do.
        CastManager::Instance().DestroyCast("SaveGame");
        World::Instance().currentLevelId = World::emptyLevelId;
        MainProgram::Instance().nextGame.Clear();
        MainProgram::Instance().nextParams.clear();
        NandFileSystem::Instance().Exit();
        TextManager::Instance().Exit();
        FileLayerTest::TearDown();
    }

    void ResetManager() { ResetSaveGames(); }

    // Banner and icon pictures whose image 0 holds that many texel bytes.
    void PutBannerPictures(unsigned bannerBytes, unsigned iconBytes)
    {
        auto picture = [](unsigned bytes, uint16_t width)
        {
            TplImageDesc image;
            image.width = width;
            // Two bytes a texel: 24576 / 2 / 192 gives 64 rows for the banner, 4608 / 2 / 48 gives
            // 48 for an icon.
            image.height = static_cast<uint16_t>(bytes / 2 / width);
            image.format = 5; // RGB5A3, two bytes a texel
            image.texels.assign(bytes, 0x5A);
            const std::vector<uint8_t> file = BuildTpl({image});
            return std::vector<unsigned char>(file.begin(), file.end());
        };
        PutOnDisc("wii/banner/banner.tpl", picture(bannerBytes, 192));
        PutOnDisc("wii/banner/icon.tpl", picture(iconBytes, 48));
    }

    std::string FlashFile(const std::string& name) const { return flash.Read(HOME + name); }
    // Bypasses the manager, which goes on with what it last read about the slot until it loads the
    // info again.
    void PutFlashFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        flash.Write(HOME + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Objects in every cast that keep save data: the records a save writes.
    static unsigned ObjectsUsingSaveData()
    {
        // Walks each cast, not just "SaveGame", and passes over members that have no object.
        unsigned count = 0;
        for (Cast* each : CastManager::Instance().GetAllCasts())
            for (unsigned i = 0; i < each->GetMemberCount(); ++i)
                if (Object* object = each->GetMember(i)->object; object != nullptr && object->IsUsingSaveData())
                    ++count;
        return count;
    }

    SaveGameManager& saves = SaveGameManager::Instance();
    Cast* cast = nullptr;
    SavedThing stick;
    SavedThing other;
};
