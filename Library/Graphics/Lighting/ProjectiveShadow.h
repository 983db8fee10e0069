#pragma once
// One shadow map: a square 8-bit intensity target into which a caster is
// drawn white on black from the light (in a region of the frame buffer,
// before the frame is drawn, then copied out and blurred), and which is then
// projected as a texture onto receiver triangles.

#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/IRect.h"

class ColorTechnique;
class Texture;
class Vector3;

class ProjectiveShadow : public RenderTarget
{
public:
    // Blur weights of the two passes.
    static constexpr float BLUR_BASE = 0.4f;
    static constexpr float BLUR_FALLOFF = 0.04f;

    // The technique that draws every caster white; the game's one-time init and exit.
    static void OneTimeInit();
    static void OneTimeExit();

    ProjectiveShadow(int width_, int height_);
    ~ProjectiveShadow() override;
    ProjectiveShadow(const ProjectiveShadow&) = delete;
    ProjectiveShadow& operator=(const ProjectiveShadow&) = delete;

    // Looks from the position along the direction; a light within 0.99 of
    // vertical takes the Z axis as up.
    void SetLightData(const Vector3& position, const Vector3& direction);
    void SetViewMatrix(const Matrix4& matrix) { viewMatrix = matrix; }
    void SetProjectionMatrix(const Matrix4& matrix) { projMatrix = matrix; }

    // Bracket a caster drawing itself into the map.
    void BeginCreate();
    // Samples 2 and more blur the map in both directions.
    void EndCreate(unsigned samples, float blurFactor);
    // Bracket receivers sending their triangles with the map projected on them.
    void BeginRender(int stage);
    void EndRender();

    Texture* GetShadowTexture() const { return texture; }
    ShadowProjectTechnique& GetProjectTechnique() { return projectTechnique; }
    const Matrix4& GetViewMatrix() const { return viewMatrix; }
    const Matrix4& GetProjectionMatrix() const { return projMatrix; }

    static ColorTechnique* shadowTechnique;

    int width;
    int height;
    Texture* texture = nullptr;
    Matrix4 projMatrix;
    Matrix4 viewMatrix = Matrix4::IDENTITY;
    ShadowProjectTechnique projectTechnique;
    RenderStatesBuffer rs;

private:
    // The map's region of the frame buffer.
    IRect Region() const;
};
