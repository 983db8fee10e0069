/*
 * Pairs a game element with an animated model it owns: moves and turns are stored in the element
 * and handed on to the model. Without a model the boid still keeps position, rotation and
 * velocity, so the group can steer it. Flap control works through tracker 0 of the model.
 */
#include "Game/GameElements/Boid.h"

#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"

Boid::Boid(GrannyModel* model_, GrannyAnimation* animation) : model(model_)
{
    if (model != nullptr && animation != nullptr)
        model->AddAnimationTracker(animation);
}

Boid::~Boid()
{
    delete model;
}

void Boid::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    if (model != nullptr)
        model->SetPosition(position);
}

void Boid::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    if (model != nullptr)
        model->SetRotation(rotation);
}

void Boid::Update(float dt)
{
    if (model != nullptr)
        model->Update(dt);
}

void Boid::Render()
{
    if (model != nullptr)
        model->Render();
}

void Boid::StartAnimation()
{
    if (model == nullptr || model->GetAnimationTrackerCount() == 0)
        return;
    if (AnimationTracker* tracker = model->GetAnimationTracker(0u))
        tracker->Start(0.0f);
}

bool Boid::IsAnimating() const
{
    if (model == nullptr || model->GetAnimationTrackerCount() == 0)
        return false;
    const AnimationTracker* tracker = model->GetAnimationTracker(0u);
    // A tracker that has run to its end counts as still, so the group may start it again.
    return tracker != nullptr && tracker->IsActive() && !tracker->IsFinished();
}
