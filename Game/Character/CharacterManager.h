#pragma once
// The character table. Least form until the characters are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class CharacterManager : public Singleton<CharacterManager>
{
public:
    void Init() { CallTrace::Record("CharacterManager::Init"); }
    void Exit() { CallTrace::Record("CharacterManager::Exit"); }
    void Reset() { CallTrace::Record("CharacterManager::Reset"); }
    void VerifyFiles() { CallTrace::Record("CharacterManager::VerifyFiles"); }
};
