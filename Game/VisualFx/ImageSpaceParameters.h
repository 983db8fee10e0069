#pragma once
// What the image-space effects read: the level's bloom look and the faders of
// screen shake and motion blur (part of the save data, so a shake fading at a
// save goes on after loading), and the global shake limits. Gameplay starts
// and stops shakes and blur here; the image-space effects own the object and
// update it once a frame.

#include "Library/Base/Object.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"

class ImageSpaceParameters
{
public:
    class LocalParameters : public Object
    {
    public:
        const char* GetClassName() const override { return "LocalParameters"; }
        void Serialize(Serializer* serializer, const char* name) override;
        void SerializeSaveData(Serializer* serializer, const char* name) override;
        bool IsUsingSaveData() const override { return true; }

        bool enableHDR = true;
        // RGB tints the level, alpha is its strength.
        Color bloomColor1{1.0f, 1.0f, 1.0f, 0.0f};
        Color bloomColor2{1.0f, 1.0f, 1.0f, 0.0f};
        Color bloomColor3{1.0f, 1.0f, 1.0f, 0.0f};
        float bloomThreshold = 100.0f / 255.0f;
        Fader shakeStrength{0.0f};
        Fader shakeAdditionalStrength{0.0f};
        Fader shakeOpacity{0.0f};
        Fader shakeAdditionalOpacity{0.0f};
        Fader motionBlurIntensity{0.0f};
    };

    class GlobalParameters : public Object
    {
    public:
        explicit GlobalParameters(ImageSpaceParameters& owner_) : owner(owner_) {}
        const char* GetClassName() const override { return "GlobalParameters"; }
        void Serialize(Serializer* serializer, const char* name) override;

        float maxShakeStrength = 0.0f;
        float maxShakeOpacity = 1.0f;
        // Read, but the blur is not limited by it.
        float maxMotionBlurIntensity = 0.0f;
        // Editor switch: shake for good at the maxima.
        bool turnOnGlobally = false;
        bool fogSkydomeOnSensing = true;
        Color skydomeColor = Color::BLACK;

    private:
        ImageSpaceParameters& owner;
    };

    // Both blocks, named "VisualFx|ImageSpaceLocal" and "VisualFx|ImageSpaceGlobal".
    ImageSpaceParameters();
    ~ImageSpaceParameters();
    ImageSpaceParameters(const ImageSpaceParameters&) = delete;
    ImageSpaceParameters& operator=(const ImageSpaceParameters&) = delete;

    // The level block to "LevelSettings", the global one to "Global".
    void AddToLevelCast();
    void AddToGlobalCast();
    void Update(float seconds);

    // The sums, limited by the global maxima.
    float GetShakeStrength() const;
    float GetShakeOpacity() const;
    // value 1 shakes at the maxima, 0 stops; a repeated request keeps its fade.
    void SetScreenShake(float value, float seconds);
    void SetAdditionalScreenShake(float value, float seconds);
    void SetMotionBlurIntensity(float value, float seconds);

    LocalParameters* local;
    GlobalParameters* global;
};
