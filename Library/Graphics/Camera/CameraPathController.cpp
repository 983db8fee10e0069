/*
 * Plays an animation on a camera model and turns the pose of one of its bones into a camera's
 * view. The constructor loads model and animation, StartAnimation picks the tracker to play, and
 * Update advances the model, reads the bone chosen by boneIdx and builds the view matrix from it.
 * The speed and loop fields are handed to the tracker when an animation starts. Without a model,
 * starting and updating do nothing.
 */
#include "Library/Graphics/Camera/CameraPathController.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"

CameraPathController::CameraPathController(const char* modelFile, const char* animationFile)
{
    AssetLoader* loader = AssetLoader::Get();
    BeginAllocGroup(ALLOCGROUP_PROPS);
    model = loader != nullptr ? loader->CreateGrannyModel(modelFile, "", GrannyScene::LOADFLAG_IGNORE_ANIMATIONS)
                              : nullptr;
    if (model == nullptr)
        Error("Camera file %s not found\n", modelFile != nullptr ? modelFile : "");
    if (loader != nullptr)
        loader->LoadGrannyAnimation(animationFile, model, true);
    EndAllocGroup();
}

CameraPathController::~CameraPathController()
{
    // The tracker was obtained from the model and is not deleted here; only the model is.
    tracker = nullptr;
    delete model;
}

void CameraPathController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CameraPathController", name);
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    // Speed and loop count are exchanged with the fields only; StartAnimation passes them on to
    // the tracker.
    serializer->Update("Speed", &speed);
    serializer->Update("LoopCount", &loop);
    serializer->Update("BoneIdx", &boneIdx);
    serializer->SectionEnd();
}

void CameraPathController::StartAnimation(const char* name, float startTime)
{
    if (model == nullptr || model->GetAnimationTrackerCount() == 0)
        return;
    if (model->HasAnimationTracker(name, nullptr))
        tracker = model->GetAnimationTracker(name, true);
    if (tracker == nullptr)
        return;
    tracker->Start(startTime);
    tracker->SetWeight(1.0f);
    tracker->SetActive(true);
    tracker->SetSpeed(speed);
    tracker->SetLoopCount(loop);
}

void CameraPathController::StopAnimation()
{
    if (tracker != nullptr)
        tracker->Stop();
}

float CameraPathController::GetDurationLeft() const
{
    return tracker != nullptr ? tracker->GetLocalDurationLeft() : 0.0f;
}

void CameraPathController::SetSpeed(float value)
{
    if (value == speed)
        return;
    // Without a tracker the value waits in the field until StartAnimation applies it.
    speed = value;
    if (tracker != nullptr)
        tracker->SetSpeed(speed);
}

void CameraPathController::SetCameraBoneName(const char* boneName)
{
    if (model != nullptr && model->GetSkeleton() != nullptr)
        boneIdx = model->GetSkeleton()->FindBone(boneName, -1);
}

void CameraPathController::Update(float deltaTime, Camera* camera)
{
    if (model == nullptr)
        return;
    model->Update(deltaTime);
    Matrix4 bone;
    model->GetPosedBoneMatrix(boneIdx, bone);
    const Vector3 translation = bone.GetTranslation();
    // A view matrix moves the world opposite to the eye, hence the negated translation: a bone at
    // (0, 2, 5) with no offset gives (0, -2, -5).
    position = -translation - offsetPosition;
    rotation = bone.GetRotation();

    const Matrix3 offset = offsetRotation.BuildMatrix();
    Matrix4 translate;
    const Vector3 moved = offset * position;
    translate.SetTranslation(moved.x, moved.y, moved.z);
    // The rig's camera looks down its negative Z: a half turn about Y.
    const Matrix3 halfTurn = Quaternion(Vector3::Y_AXIS, Math::PI).BuildMatrix();
    Matrix4 turn;
    // The orientation is inverted for the same reason as the position: the view turns the world
    // against the camera's own rotation.
    turn.SetRotation(rotation.Inverse() * halfTurn);
    if (camera != nullptr)
        camera->SetViewMatrix(translate * turn);
}
