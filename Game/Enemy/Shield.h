#pragma once
// The shield effect. Least form until the enemies are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class Shield : public Singleton<Shield>
{
public:
    void Init() { CallTrace::Record("Shield::Init"); }
    void Exit() { CallTrace::Record("Shield::Exit"); }
    void Reset() { CallTrace::Record("Shield::Reset"); }
    void Update(float) { CallTrace::Record("Shield::Update"); }
    void Render() { CallTrace::Record("Shield::Render"); }
};
