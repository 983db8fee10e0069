#pragma once
// A particle-system game element. Least form until the particle engine is
// built: the passes in which a queued system may be drawn.

class GeParticleSystem
{
public:
    enum RenderMode
    {
        RENDER_NORMAL = 0,
        RENDER_AFTER_DESATURATION = 1,
        RENDER_AFTER_ENEMIES = 2,
        RENDER_COUNT = 3,
    };
};
