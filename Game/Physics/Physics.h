#pragma once
// The collision world. Least form until physics is built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class Physics : public Singleton<Physics>
{
public:
    void Init() { CallTrace::Record("Physics::Init"); }
    void Exit() { CallTrace::Record("Physics::Exit"); }
    void OnLevelExit() { CallTrace::Record("Physics::OnLevelExit"); }
};
