/*
 * Shows a textured square through a camera of its own while an animator turns the texture
 * coordinates. Init builds the texture, the camera with its two controllers, and a cast that is
 * given the animator; Update advances camera and animator; Render applies both before it draws.
 * Exit takes everything down again, and the order there matters.
 */
#include "Game/GameStates/UvAnimatorTestState.h"

#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/LookAtController.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

static FactoryRegister<GameState, UvAnimatorTestState> registerUvAnimatorTestState("UvAnimatorTestState");

void LinkUvAnimatorTestState() {}

bool UvAnimatorTestState::Init()
{
    // A refusal by the base leaves before anything is created, so the pointers keep their null
    // values.
    if (!BaseState::Init())
        return false;
    testTexture = TextureManager::Instance().Load("<CP>/Misc/<TP>/texture_anim_test2.tga", 1, false, true,
                                                  true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    uvAnim.SetMode(UvAnimator::ANIMATE_ROTATE);
    uvAnim.SetRotationSpeed(1.0f);
    lookAtController = new LookAtController();
    // The camera sits one unit in front of the square, which lies at z = 0, well between the clip
    // distances 0.1 and 1000.
    lookAtController->position = Vector3(0.0f, 0.0f, 1.0f);
    lookAtController->SetTarget(Vector3::ZERO);
    perspectiveController = new PerspectiveController(1.33f, 1.33f, 0.1f, 1000.0f);
    camera = new Camera();
    camera->SetViewController(lookAtController);
    camera->SetProjectionController(perspectiveController);
    Cast* cast = CastManager::Instance().CreateCast(
        String("UvAnimatorTestState"), String("<CP>\\Settings\\uv_test.txt"), Cast::GROUP_GAMESTATE);
    // The cast receives the address of a field of this object, so it has to be destroyed while the
    // object still exists.
    if (cast)
        cast->AddMember(&uvAnim, "UvAnimator", false, false);
    return true;
}

bool UvAnimatorTestState::Update(float dt)
{
    BaseState::Update(dt);
    if (camera)
        camera->Update(dt);
    uvAnim.Update(dt);
    return true;
}

bool UvAnimatorTestState::Render()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    const RenderTarget& frame = graphics.framebufferRenderTarget;
    graphics.ColorRegion(IRect(0, 0, frame.GetWidth(), frame.GetHeight()), Color::BLACK);
    if (camera)
        camera->Apply();
    uvAnim.Apply(0);
    Vector3 square[4] = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    // V runs against y: the corners at y = -1 get v = 1, which puts the v = 0 edge of the texture
    // at the top.
    Vector2 uvs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    Render3d::RenderQuad(square, uvs, testTexture, Color::WHITE, true, true);
    return true;
}

bool UvAnimatorTestState::Exit()
{
    CastManager::Instance().DestroyCast(String("UvAnimatorTestState"));
    // The camera was given both controllers, so it is deleted before them.
    delete camera;
    delete lookAtController;
    delete perspectiveController;
    camera = nullptr;
    lookAtController = nullptr;
    perspectiveController = nullptr;
    if (testTexture)
        testTexture->RemoveReference();
    testTexture = nullptr;
    BaseState::Exit();
    return true;
}
