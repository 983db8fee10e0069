#pragma once
// A model that exists only in the ghost world: invisible until the player
// switches into the sensing view, then faded in, and faded out again when
// sensing ends. Near the camera it emits marker particles from its mesh into
// the sensing view's shared particle system. Only a base: the placed class is
// the rippable element.

#include "Game/GameElements/IrradianceHelper.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

class GrannyModel;
class PropAttributes;
class VectorEmitter;

class SensibleElement : public GameElement
{
public:
    enum FadeDirection
    {
        FADE_IN = 0,
        FADE_OUT = 1,
    };

    // Marker particles are emitted only this close to the camera.
    static constexpr float MARKER_DISTANCE_SQR = 100.0f;

    SensibleElement();
    ~SensibleElement() override;

    const char* GetClassName() const override { return "SensibleElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Update(float dt) override;
    void Render() override;
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Reset() override;
    GrannyModel* GetModel() override { return model; }

    virtual void BakeIrradiance();
    // Loads the model when there is none yet.
    virtual void Create();
    virtual void Destroy();

    // The sensing view's call when sensing starts or ends; a disabled
    // element does not fade in.
    void Fade(FadeDirection direction);
    bool IsFadedIn() const { return isFadedIn; }
    void SetOpacity(float value) { opacity = value; }
    // Disabling also hides it at once.
    void Disable(bool disable);
    bool IsDisabled() const { return disabled; }

    GrannyModel* model = nullptr; // owned
    String modelName;
    bool fadeModelIndependently = false;
    VectorEmitter* positionMarkerEmitter = nullptr; // owned
    float emitterTime = 0.0f;
    float opacity = 1.0f;
    // Signed fade speed per second: +1/fade-in time, -1/fade-out time, 0 still.
    float fadeDirection = 0.0f;
    float fadeAmount = 0.0f;
    float timeToFadeIn = 2.0f;
    float timeToFadeOut = 2.0f;
    // The last completed fade was a fade-in.
    bool isFadedIn = false;
    bool fadeModel = true;
    bool disabled = false;
    Fader modelFader{1.0f};
    IrradianceHelper irradiance;
    PropAttributes* propAttributes = nullptr; // owned
    bool renderModel = true;

protected:
    // The alpha the model is drawn with, before the opacity.
    float GetModelAlpha() const;
    void RenderSensibleModel();
};
