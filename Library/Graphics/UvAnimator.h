#pragma once
// A texture matrix that scrolls, rotates, scales or steps through a grid of
// frames over time. Texture coordinates are the row vector (u, v, 1) times
// the matrix: [0..1][0..1] is the linear part, [2][0..1] the translation,
// the layout the pipe takes with the stage's COMBINER_TRANSFORM set to 1.
// Per frame: Update, then while drawing the state change, Apply, the draw,
// and the buffer's Reset.

#include "Library/Base/Object.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"

class UvAnimator : public Object
{
public:
    enum AnimationMode : int
    {
        ANIMATE_NONE = 0,
        ANIMATE_SCROLL = 1,
        ANIMATE_ROTATE = 2,
        ANIMATE_SCALE = 3,
        ANIMATE_FRAMES = 4,
    };

    UvAnimator() = default;

    const char* GetClassName() const override { return "UvAnimator"; }
    // Only the current mode's keys; a mode changed by reading is hinted "changed".
    void Serialize(Serializer* serializer, const char* name) override;

    void Reset();
    void Update(float deltaTime);
    void UpdateMatrix();
    // Loads the matrix into the texture stage; the caller sets the stage's transform.
    void Apply(int stage);
    // The matrix stays the identity until the next Update.
    void SetMode(AnimationMode mode);
    void SetRotationSpeed(float degreesPerSecond) { rotationSpeed = degreesPerSecond; }
    const Matrix4& GetTextureMatrix() const { return textureMatrix; }

    AnimationMode animationMode = ANIMATE_NONE;
    float animTimePassed = 0.0f;
    Matrix4 textureMatrix = Matrix4::IDENTITY;
    Vector2 scrollSpeed = Vector2(0.0f, 0.0f);
    Vector2 initialScale = Vector2(1.0f, 1.0f);
    Vector2 scaleSpeed = Vector2(0.0f, 0.0f);
    float frameDuration = 0.25f;
    int subDivisionX = 1;
    int subDivisionY = 1;
    // Kept for the settings; the frames always wrap.
    int frameAnimationLoopCount = 1;
    float rotationSpeed = 0.0f;
};
