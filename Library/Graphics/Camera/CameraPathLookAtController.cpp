/*
 * Moves a camera's eye along an animated bone while the view stays aimed at a separately given
 * target point. StartAnimation chooses the tracker and hands it the speed and loop fields; Update
 * then moves the target through the smoothing, advances the model and builds a look-at view from
 * the posed bone. Only the bone's position is used, since the orientation follows from target and
 * up vector.
 */
#include "Library/Graphics/Camera/CameraPathLookAtController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"

CameraPathLookAtController::CameraPathLookAtController(const char* modelFile, const char* animationFile)
{
    AssetLoader* loader = AssetLoader::Get();
    if (loader == nullptr)
        return;
    model = loader->CreateGrannyModel(modelFile, "", GrannyScene::LOADFLAG_IGNORE_TEXTURES);
    loader->LoadGrannyAnimation(animationFile, model, true);
}

CameraPathLookAtController::~CameraPathLookAtController()
{
    // Taken from the model, so it is dropped and not deleted.
    tracker = nullptr;
    delete model;
}

void CameraPathLookAtController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CameraPathLookAtController", name);
    serializer->Update("offsetPosition", &offsetPosition);
    serializer->Update("offsetRotation", &offsetRotation);
    serializer->Update("targetPosition", &targetPosition);
    serializer->Update("up", &up);
    serializer->Update("Speed", &speed);
    serializer->Update("LoopCount", &loop);
    serializer->Update("BoneIdx", &boneIdx);
    serializer->Update("Smoothen Target Movement", &smoothing.smoothenTargetMovement);
    serializer->Update("Maximum target movement per second", &smoothing.maxTargetMovementPerSecond);
    serializer->SectionEnd();
}

void CameraPathLookAtController::StartAnimation(const char* name, float startTime)
{
    if (model == nullptr || model->GetAnimationTrackerCount() == 0)
        return;
    // The result is assigned even when it is null, so a failed lookup also forgets the tracker
    // played before.
    tracker = name != nullptr ? model->GetAnimationTracker(name, true) : model->GetAnimationTracker(0u);
    if (tracker == nullptr)
        return;
    tracker->SetSpeed(speed);
    tracker->SetLoopCount(loop);
    tracker->Start(startTime);
}

void CameraPathLookAtController::StopAnimation()
{
    if (tracker != nullptr)
        tracker->Stop();
}

float CameraPathLookAtController::GetDurationLeft() const
{
    return tracker != nullptr ? tracker->GetLocalDurationLeft() : 0.0f;
}

void CameraPathLookAtController::SetSpeed(float value)
{
    if (value == speed)
        return;
    speed = value;
    if (tracker != nullptr)
        tracker->SetSpeed(speed);
}

void CameraPathLookAtController::Update(float deltaTime, Camera* camera)
{
    if (model == nullptr)
        return;
    // The target moves before the view is built, so the view uses this frame's point. Without a
    // model this is not reached and the target stays where it is.
    smoothing.Follow(targetPosition, deltaTime);
    model->Update(deltaTime);
    Matrix4 bone;
    model->GetPosedBoneMatrix(boneIdx, bone);
    // The offset is added before the rotation, which therefore swings bone and offset together
    // about the origin. With the identity rotation and the default offset, a bone at (1, 0, 0)
    // puts the eye at (1, 0, 1).
    const Vector3 eye = offsetRotation * (bone.GetTranslation() + offsetPosition);
    Matrix4 view;
    view.BuildLookAt(eye, targetPosition, up);
    if (camera != nullptr)
        camera->SetViewMatrix(view);
}
