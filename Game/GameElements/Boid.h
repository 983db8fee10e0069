#pragma once
// One bird of a bird swarm: a small element owning its animated model and
// the model's one wing-flap tracker. The group steers and draws it.

#include "Library/GameElements/GameElement.h"
#include "Library/Util/Color.h"

class GrannyAnimation;
class GrannyModel;

class Boid : public GameElement
{
public:
    // Takes the model; adds one tracker of the animation to it.
    Boid(GrannyModel* model, GrannyAnimation* animation);
    ~Boid() override;

    const char* GetClassName() const override { return "Boid"; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Update(float dt) override;
    void Render() override;
    GrannyModel* GetModel() override { return model; }

    // Plays the flap from its start (nothing without a tracker).
    void StartAnimation();
    // The flap is playing.
    bool IsAnimating() const;

    Vector3 velocity = Vector3::ZERO;
    Color color = Color::WHITE;

private:
    GrannyModel* model;
};
