#pragma once
// Save games and the settings save file. Least form until they are built: it
// keeps the status others read.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class SaveGameManager : public Singleton<SaveGameManager>
{
public:
    void Init() { CallTrace::Record("SaveGameManager::Init"); }
    void Exit() { CallTrace::Record("SaveGameManager::Exit"); }
    void LoadSettings() { CallTrace::Record("SaveGameManager::LoadSettings"); }
    void SerializeFromSaveData()
    {
        CallTrace::Record("SaveGameManager::SerializeFromSaveData");
        if (applySaveData)
            applySaveData(applySaveDataUser);
    }
    enum Status
    {
        STATUS_IDLE = 0,
        STATUS_SAVING = 1,
        STATUS_LOADING = 2,
    };

    Status status = STATUS_IDLE;
    bool isLoadingFromSaveData = false;
    // Until save games are kept, whoever holds save data (tests) says what
    // applying it does.
    void (*applySaveData)(void* user) = nullptr;
    void* applySaveDataUser = nullptr;
};
