#pragma once
// The summary of one save slot: whether it holds a game, where the game goes
// on and the save counter at the time. It is the first record of a profile
// file; `status` is what the manager last found on flash and is not saved.

#include "Library/Base/Object.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

class ProfileInfo : public Object
{
public:
    enum Status
    {
        PROFILE_OK = 0,
        PROFILE_UNUSED = 1,
        PROFILE_CORRUPTED = 2,
    };

    ProfileInfo();

    const char* GetClassName() const override { return "ProfileInfo"; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    void Reset();
    // The slot's label in the menus: the level's name, "unused" or "damaged".
    String GetFormattedText() const;

    Status status = PROFILE_UNUSED;
    bool isInUse = false;
    int levelId = -1;
    Vector3 playerPosition;
    float playerAngleY = 0.0f;
    int virtualTimeStamp = 0;
};
