#pragma once
// The sky of every level, drawn behind the world. Least form until the
// ambient elements are built: it counts its updates and draws.

#include "Library/Debug/CallTrace.h"
#include "Library/GameElements/GameElement.h"

class SkyDome : public GameElement
{
public:
    SkyDome() { SetStatus(STATUS_SKIP_CONTAINER, true); }

    const char* GetClassName() const override { return "SkyDome"; }
    void Update(float) override { ++updateCount; }
    void Render() override { ++renderCount; }
    void OnLevelExit() { CallTrace::Record("SkyDome::OnLevelExit"); }

    // Host additions (tests).
    int updateCount = 0;
    int renderCount = 0;
};
