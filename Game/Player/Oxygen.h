#pragma once
// The player's oxygen supply. Least form until the player is built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class Oxygen : public Singleton<Oxygen>, public Object
{
public:
    const char* GetClassName() const override { return "Oxygen"; }

    void Init() { CallTrace::Record("Oxygen::Init"); }
    void Exit() { CallTrace::Record("Oxygen::Exit"); }
    void OnLevelExit() { CallTrace::Record("Oxygen::OnLevelExit"); }
    void Update(float) { CallTrace::Record("Oxygen::Update"); }
    // A bottle added by a pickup changes nothing until the current one is empty.
    void OnBottlePickedUp() {}
};
