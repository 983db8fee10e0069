#pragma once
// A model that exists only in the ghost world, faded in and out with the
// sensing view. Least form until the ghost-world elements are built: it keeps
// the fade direction it is given.

#include "Library/GameElements/GameElement.h"

class SensibleElement : public GameElement
{
public:
    enum FadeDirection
    {
        FADE_IN = 0,
        FADE_OUT = 1,
    };
    const char* GetClassName() const override { return "SensibleElement"; }
    void Render() override {}
    void Update(float) override {}
    void Fade(FadeDirection direction) { fadeDirection = direction; }
    FadeDirection fadeDirection = FADE_OUT;
};
