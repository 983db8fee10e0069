#pragma once
// The flash where the player's strike lands. Least form until the player is
// built.

#include "Library/Base/Object.h"
#include "Library/Debug/CallTrace.h"

class HitEffect : public Object
{
public:
    const char* GetClassName() const override { return "HitEffect"; }
    void RenderBillboard() { CallTrace::Record("HitEffect::RenderBillboard"); }
};
