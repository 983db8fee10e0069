#pragma once
// A developer scene to which no menu switches: one texture on a square with
// a rotating texture transform.

#include "Game/BaseState.h"
#include "Library/Graphics/UvAnimator.h"

class Camera;
class LookAtController;
class PerspectiveController;
class Texture;

class UvAnimatorTestState : public BaseState
{
public:
    const char* GetStateName() const override { return "UvAnimatorTestState"; }
    bool Init() override;
    bool Exit() override;
    bool Update(float dt) override;
    bool Render() override;
    bool Render2d() override { return true; }

    Texture* testTexture = nullptr;
    LookAtController* lookAtController = nullptr;
    PerspectiveController* perspectiveController = nullptr;
    Camera* camera = nullptr;
    UvAnimator uvAnim;
};
