#pragma once
// The player's spoken thoughts. Least form until the player is built: it keeps
// whether it is paused.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class InnerMonologue : public Singleton<InnerMonologue>, public Object
{
public:
    const char* GetClassName() const override { return "InnerMonologue"; }

    void Init() { CallTrace::Record("InnerMonologue::Init"); }
    void Exit() { CallTrace::Record("InnerMonologue::Exit"); }
    void OnLevelInit() { CallTrace::Record("InnerMonologue::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("InnerMonologue::OnLevelExit"); }
    void Update(float) { CallTrace::Record("InnerMonologue::Update"); }
    void Render2d() { CallTrace::Record("InnerMonologue::Render2d"); }
    void Pause(bool pause)
    {
        CallTrace::Record("InnerMonologue::Pause");
        isPaused = pause;
    }

    bool isPaused = false;
};
