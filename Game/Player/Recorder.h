#pragma once
// The player's recorder. Least form until the player is built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class Recorder : public Singleton<Recorder>
{
public:
    void Init() { CallTrace::Record("Recorder::Init"); }
    void Exit() { CallTrace::Record("Recorder::Exit"); }
    void OnLevelExit() { CallTrace::Record("Recorder::OnLevelExit"); }
    void Update(float) { CallTrace::Record("Recorder::Update"); }
};
