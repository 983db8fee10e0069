/*
 * Holds the summary values of a save slot, sets them back to those of an empty slot and passes
 * them through a Serializer, with the same Update calls for saving and loading.
 */
#include "Game/SaveGame/ProfileInfo.h"

#include "Library/Main/Serializer.h"
#include "Library/Text/TextManager.h"

ProfileInfo::ProfileInfo() : playerPosition(0.0f, 0.0f, 0.0f) { Reset(); }

void ProfileInfo::Reset()
{
    // The status goes back to unused as well, so a caller that wants another one sets it after
    // Reset.
    status = PROFILE_UNUSED;
    isInUse = false;
    levelId = -1;
    playerPosition = Vector3(0.0f, 0.0f, 0.0f);
    playerAngleY = 0.0f;
    virtualTimeStamp = 0;
}

void ProfileInfo::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ProfileInfo", name);
    serializer->Update("IsUsed", &isInUse);
    serializer->Update("VirtualTimeStamp", &virtualTimeStamp);
    serializer->Update("Level", &levelId);
    serializer->Update("PlayerPos", &playerPosition);
    serializer->Update("PlayerAngleY", &playerAngleY);
    serializer->SectionEnd();
}

String ProfileInfo::GetFormattedText() const
{
    TextManager& texts = TextManager::Instance();
    switch (status)
    {
    case PROFILE_OK:
        // Level names start at text id 60000: level 12 takes text 60012.
        return String(texts.GetText(levelId + 60000, 0));
    case PROFILE_UNUSED:
        return String(texts.GetText(70120, 0));
    case PROFILE_CORRUPTED:
        return String(texts.GetText(20102, 0));
    }
    return String();
}
