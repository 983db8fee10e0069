#pragma once
// The base of the menu effects: a fade, a colour pulse, a move, a turn, a
// scale and a group of them. Starting runs an effect from where it stands
// towards its target, ending runs it back towards its start; applied to an
// item it acts on the item's subtree in every walk, holding its end value.

#include "Library/Base/Object.h"

class MenuTraversalState;

class MenuEffect : public Object
{
public:
    const char* GetClassName() const override { return "MenuEffect"; }

    virtual void Start() = 0;
    virtual void End() = 0;
    virtual void Reset() = 0;
    virtual void Update(float dt) = 0;
    virtual bool IsFinished() const = 0;
    virtual void Push(MenuTraversalState* state) const = 0;
    virtual void Pop(MenuTraversalState* state) const = 0;
    // A new effect of the same class with every member copied (not the name).
    virtual MenuEffect* Clone() const = 0;
};
