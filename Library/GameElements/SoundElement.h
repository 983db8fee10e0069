#pragma once
// A sound placed in a level. Least form until the sound elements are built:
// it keeps the level area the sound engine passes to every sound element.

#include "Library/GameElements/GameElement.h"

enum LevelArea : int;

class SoundElement : public GameElement
{
public:
    const char* GetClassName() const override { return "SoundElement"; }
    void Render() override {}
    void Update(float) override {}

    virtual void SetArea(LevelArea newArea) { area = static_cast<int>(newArea); }
    // The element as a sound element, or null.
    static SoundElement* FromElement(GameElement* element) { return dynamic_cast<SoundElement*>(element); }

    int area = 0;
};
