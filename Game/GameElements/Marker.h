#pragma once
// A goal marker that counts the successes scripts signal through its
// parameter "flagSuccesful"; once enough are counted it starts its particle
// effect and its 3D sound, and the parameter "discard" puts it out again.

#include "Library/GameElements/GameElement.h"
#include "Library/Util/Parameters.h"

class FastParticleSystem;
class SoundElement3D;

class Marker : public GameElement
{
public:
    enum Parameter
    {
        PARAM_FLAG_SUCCESFUL = 0,
        PARAM_DISCARD = 1,
    };

    static constexpr int PARAMETER_COUNT = 32;
    static constexpr float SOUND_FADE_OUT_TIME = 2.0f;

    Marker();
    ~Marker() override;

    const char* GetClassName() const override { return "Marker"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Update(float dt) override;
    void Render() override;
    Parameters* GetParameters() override { return &parameters; }

    // Back to out, no successes counted, both switches off.
    void Create();
    void Destroy() {}

    Parameters parameters{PARAMETER_COUNT};
    int numFlagsSet = 0;
    int numFlagsNecessary = 1;
    FastParticleSystem* particles = nullptr; // owned
    SoundElement3D* sound = nullptr;         // owned
    bool started = false;
};
