#pragma once
// The decal shader's depth bias: geometry drawn on other geometry uses the
// active camera's projection with its near plane pushed forward. Least form
// until the visual effects are built: the projection the render queue
// borrows for level-of-detail cross-fades.

class Matrix4;

class DecalShader
{
public:
    // The active camera's projection with its near distance moved by the
    // offset; identity without an active camera.
    static Matrix4 BuildDepthBiasProj(float offset);
};
