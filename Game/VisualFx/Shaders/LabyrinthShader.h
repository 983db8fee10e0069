#pragma once
// Objects that appear with the sensing view: their opacity (the energy)
// rises with the view's fade at once and falls back over "FadeOutTime"
// seconds after it, never below the current fade.

#include "Library/Graphics/Technique.h"

class LabyrinthShader : public Technique
{
public:
    enum Parameter
    {
        COLOR = 0,
        FADE_OUT_TIME = 1,
    };

    LabyrinthShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void PreRender(RenderStatesBuffer* buffer) override;

    void UpdateEnergy();

    static float energy;
    static float maxEnergy;
    static float raiseTime;
};
