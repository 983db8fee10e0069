/*
 * Turns counted script signals into a particle effect and a 3D sound that start and stop together.
 * Update takes in the success parameter, compares the count with the number necessary and switches
 * both outputs, with the started flag keeping it from doing so twice. Create returns this state to
 * its beginning and runs after each read, before the transform is passed on to both outputs.
 */
#include "Game/GameElements/Marker.h"

#include "Library/GameElements/SoundElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

static FactoryRegister<GameElement, Marker> registerMarker("Marker");

Marker::Marker() : particles(new FastParticleSystem()), sound(new SoundElement3D())
{
    // Added in the order of the Parameter enum, whose values 0 and 1 serve as the indexes
    // elsewhere.
    parameters.AddParameter("flagSuccesful", false, -1);
    parameters.AddParameter("discard", false, -1);
    // The marker updates and draws its sound; the container must not do it again.
    sound->SetStatus(STATUS_SKIP_CONTAINER, true);
}

Marker::~Marker()
{
    delete sound;
    delete particles;
}

void Marker::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Marker", name);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    GameElement::Serialize(serializer, name);
    serializer->Update("Number of Flags necessary", &numFlagsNecessary);
    sound->Serialize(serializer, name);
    serializer->Hint("popup", "");
    serializer->Update("Marker particles", particles);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    Destroy();
    Create();
    // Set through the marker's own setters so that the particles and the sound follow the read
    // transform.
    SetPosition(position);
    SetRotation(rotation);
}

void Marker::Create()
{
    numFlagsSet = 0;
    started = false;
    particles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    sound->Stop(true);
    parameters.SetValue(PARAM_FLAG_SUCCESFUL, false);
    parameters.SetValue(PARAM_DISCARD, false);
}

void Marker::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    particles->SetPosition(position);
    sound->SetPosition(position);
}

void Marker::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    sound->SetRotation(rotation);
}

void Marker::Update(float dt)
{
    particles->Update(dt);
    sound->Update(dt);
    if (parameters.GetBool(PARAM_FLAG_SUCCESFUL))
    {
        // Clearing the parameter makes one signal count once; two signals between two updates also
        // count as one.
        ++numFlagsSet;
        parameters.SetValue(PARAM_FLAG_SUCCESFUL, false);
    }
    const bool discard = parameters.GetBool(PARAM_DISCARD);
    // The count survives a discard, so once "discard" is cleared the marker starts again in the
    // next update without new signals.
    if (!started && !discard && numFlagsSet >= numFlagsNecessary)
    {
        started = true;
        particles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, true);
        sound->FadeIn(0.0f);
    }
    if (started && discard)
    {
        started = false;
        particles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
        sound->FadeOut(SOUND_FADE_OUT_TIME);
    }
}

void Marker::Render()
{
    sound->Render();
    particles->Render(nullptr);
}
