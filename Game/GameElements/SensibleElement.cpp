/*
 * Draws a model whose alpha follows a fade between 0 and 1 and strews marker particles from its
 * mesh near the camera. Fade sets only a signed rate, Update moves the amount by it and flips
 * isFadedIn when an end is passed, and RenderSensibleModel turns the amount into the drawn alpha.
 * Disabling clears the fade and stops it until the element is enabled again. The element owns its
 * model, emitter and attributes, and is registered with the sensing effects from construction to
 * destruction.
 */
#include "Game/GameElements/SensibleElement.h"

#include "Game/Assets/AssetManager.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this the drawn alpha counts as nothing.
const float SENSIBLE_MIN_ALPHA = std::ldexp(1.0f, -23);

// A fade time of 0 would fade at once: one second instead.
float SensibleFadeTime(float seconds)
{
    return seconds == 0.0f ? 1.0f : seconds;
}
} // namespace

SensibleElement::SensibleElement() : irradiance(this)
{
    propAttributes = new PropAttributes(this);
    PropAttributes::ConfigureLitProps(*propAttributes, false);
    VisualFxSensing::Instance().RegisterSensibleElement(this);
}

// Unregisters before anything is freed, so the sensing effects no longer list an element that is
// coming apart. Destroy runs this class's version here even for a derived object, so derived
// classes must free their own parts themselves.
SensibleElement::~SensibleElement()
{
    VisualFxSensing::Instance().UnregisterSensibleElement(this);
    Destroy();
    delete propAttributes;
}

void SensibleElement::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("SensibleElement", name);
    GameElement::Serialize(serializer, name);
    serializer->Update("Model", modelName);
    serializer->Update("Time to fade in", &timeToFadeIn);
    serializer->Update("Time to fade out", &timeToFadeOut);
    Vector3 position = GetPosition();
    serializer->Hint("Position", "hide");
    serializer->Update("Position", &position);
    serializer->Update("Fade model", &fadeModel);
    serializer->Update("Render model", &renderModel);
    irradiance.Serialize(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Replaced on load, so a file's 0 is also written back as 1 when saved later.
    timeToFadeIn = SensibleFadeTime(timeToFadeIn);
    timeToFadeOut = SensibleFadeTime(timeToFadeOut);
    // A derived class's override runs here and moves whatever it keeps beside the model.
    SetPosition(position);
}

void SensibleElement::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("SensibleElement", name);
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    bool isDisabled = disabled;
    serializer->Update("Disabled", &isDisabled);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    statusFlags = static_cast<unsigned>(status);
    // Goes through Disable rather than setting the flag, so loading a disabled element also clears
    // the fade. The fade amount itself is not part of the save data.
    Disable(isDisabled);
}

// An existing model is kept, so a changed model name takes effect only after Destroy. An empty
// name is allowed and gives no warning; the element then has no model and is not made visible
// here.
void SensibleElement::Create()
{
    if (model == nullptr && !modelName.IsEmpty())
    {
        BeginAllocGroup(ALLOCGROUP_DOLLIES);
        model = AssetManager::Instance().CreateGrannyModel(modelName.c_str(), nullptr,
                                                           GrannyScene::LOADFLAG_DEFAULT);
        EndAllocGroup();
        if (model == nullptr)
            Warning("SensibleElement: Model '%s' doesn't exist!\n", modelName.c_str());
    }
    if (model == nullptr)
        return;
    SetVisible(true);
    model->SetPosition(GetPosition());
    model->SetRotation(GetRotation());
    // The model is placed first, then its sphere is computed and copied to the element.
    model->ComputeBoundingSphere();
    SetBoundingSphere(model->GetBoundingSphere());
}

void SensibleElement::Destroy()
{
    // The emitter was made from the model, so it goes first; Update makes a new one for the next
    // model.
    delete positionMarkerEmitter;
    positionMarkerEmitter = nullptr;
    delete model;
    model = nullptr;
}

void SensibleElement::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    if (model != nullptr)
        model->SetPosition(position);
}

void SensibleElement::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    if (model != nullptr)
        model->SetRotation(rotation);
}

// Clears only the disabled state; the fade amount and direction stay as they were.
void SensibleElement::Reset()
{
    GameElement::Reset();
    Disable(false);
}

void SensibleElement::BakeIrradiance()
{
    irradiance.BakeIrradiance(GetPosition());
}

// Sets a rate per second: a time of 2 gives 0.5, so a fade-in begun at 0.25 needs 1.5 seconds. A
// disabled element refuses to fade in. The zero check is repeated here because the times may not
// have come through Serialize.
void SensibleElement::Fade(FadeDirection direction)
{
    if (direction == FADE_IN)
    {
        if (!disabled)
            fadeDirection = 1.0f / SensibleFadeTime(timeToFadeIn);
    }
    else if (direction == FADE_OUT)
    {
        fadeDirection = -1.0f / SensibleFadeTime(timeToFadeOut);
    }
}

// Enabling clears the flag alone: the amount stays at 0 until Fade starts a new fade-in.
void SensibleElement::Disable(bool disable)
{
    disabled = disable;
    if (!disable)
        return;
    fadeAmount = 0.0f;
    fadeDirection = 0.0f;
    isFadedIn = false;
}

void SensibleElement::Update(float dt)
{
    if (model != nullptr)
    {
        model->SetPosition(GetPosition());
        model->SetRotation(GetRotation());
        model->Update(dt);
    }
    // The model has already been moved and updated, but the fades and the markers stop here.
    if (disabled)
    {
        delete positionMarkerEmitter;
        positionMarkerEmitter = nullptr;
        return;
    }
    // Only a completed fade flips the state: a reversal goes on from the amount reached.
    fadeAmount += fadeDirection * dt;
    // The tests are strict, so an amount of exactly 1 completes only on the next step. A fade-in
    // turned back at 0.6 never set isFadedIn, so passing 0 flips nothing and the clamp below holds
    // it there.
    if (fadeAmount < 0.0f && isFadedIn)
    {
        fadeAmount = 0.0f;
        fadeDirection = 0.0f;
        isFadedIn = false;
        RunAccount::Instance().Note(String::Create("sensible %s faded out", GetName()).c_str());
    }
    else if (fadeAmount > 1.0f && !isFadedIn)
    {
        fadeAmount = 1.0f;
        fadeDirection = 0.0f;
        isFadedIn = true;
        RunAccount::Instance().Note(String::Create("sensible %s faded in", GetName()).c_str());
    }
    fadeAmount = std::clamp(fadeAmount, 0.0f, 1.0f);
    modelFader.Update(dt);

    GeParticleSystem* effect =
        VisualFxSensing::Instance().GetEffect(VisualFxSensing::EFFECT_SENSIBLE_INVERSE);
    FastParticleSystem* system = effect != nullptr ? effect->GetParticleSystem() : nullptr;
    if (model != nullptr && positionMarkerEmitter == nullptr)
    {
        positionMarkerEmitter = VectorEmitterFactory::CreateMeshEmitter(model);
        emitterTime = 0.0f;
    }
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (positionMarkerEmitter == nullptr || camera == nullptr || system == nullptr)
        return;
    // Returns before any time is added, so no stored-up burst of particles follows when the camera
    // comes near.
    if ((camera->position - GetPosition()).SquaredLength() >= MARKER_DISTANCE_SQR)
        return;
    // Counts particles due, not seconds, and carries the fraction over. At 20 a second with a dt
    // of 0.125, one frame makes 2.5, emits 2 and keeps 0.5; the next reaches 3 and emits 3.
    emitterTime += dt * system->emitterSpeed * system->emitterSpeedFactor.ToFloat();
    const int count = static_cast<int>(emitterTime);
    emitterTime -= static_cast<float>(count);
    if (count > 0)
        system->EmitParticles(static_cast<unsigned>(count), positionMarkerEmitter);
}

float SensibleElement::GetModelAlpha() const
{
    if (fadeModelIndependently)
        return fadeModel ? std::min(modelFader.GetValue(), fadeAmount) : modelFader.GetValue();
    return fadeModel ? fadeAmount : 1.0f;
}

void SensibleElement::RenderSensibleModel()
{
    if (!renderModel || !IsVisible() || model == nullptr)
        return;
    // The shadow pass ignores alpha and opacity, so a faded-out model still casts.
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        model->Render();
        return;
    }
    // The two fades multiply: 0.5 and 0.5 draw at 0.25. The negated test below also skips an alpha
    // that is not a number.
    const float alpha = GetModelAlpha() * opacity;
    if (!(alpha > SENSIBLE_MIN_ALPHA))
        return;
    // A copy, so setting the alpha leaves the baked colour untouched.
    Color color = irradiance.color;
    color.alpha = alpha;
    if (Technique* technique = propAttributes->PrepareTechnique(&color, nullptr))
        PropAttributes::RenderModel(model, technique, false);
}

void SensibleElement::Render()
{
    RenderSensibleModel();
}
