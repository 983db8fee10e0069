#pragma once
// The spell effects. Least form until the visual effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class VisualFxSpells : public Singleton<VisualFxSpells>
{
public:
    void Init() { CallTrace::Record("VisualFxSpells::Init"); }
    void Exit() { CallTrace::Record("VisualFxSpells::Exit"); }
    void OnStartup() { CallTrace::Record("VisualFxSpells::OnStartup"); }
    void Update(float) { CallTrace::Record("VisualFxSpells::Update"); }
};
