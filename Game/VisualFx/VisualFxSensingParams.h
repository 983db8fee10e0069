#pragma once
// The sensing view's tunable values, most as a pair [normal, sensing]. The
// global block is the one in use; a level block whose "Overwrite Global
// Params" is set copies its values into the global block when read (the
// global values kept in a backup it owns), and a later level block without
// the flag puts the backup back.

#include "Library/Base/Object.h"
#include "Library/Util/Color.h"

class VisualFxSensingParams : public Object
{
public:
    // At most this many noise layers are drawn, whatever a file asks.
    static constexpr unsigned MAX_NOISE_LAYERS = 16;

    // globalParams_: null for the global block, the global block for a level's.
    explicit VisualFxSensingParams(VisualFxSensingParams* globalParams_);
    ~VisualFxSensingParams() override;
    VisualFxSensingParams(const VisualFxSensingParams&) = delete;
    VisualFxSensingParams& operator=(const VisualFxSensingParams&) = delete;

    const char* GetClassName() const override { return "VisualFxSensingParams"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Every value but the parent, the backup and the overwrite flag.
    void CopyFrom(const VisualFxSensingParams& other);

    VisualFxSensingParams* globalParams;
    VisualFxSensingParams* copyOfGlobalParams = nullptr;
    // Amount per second, not a duration; 0 in a file reads as 1.
    float timeToFade = 1.0f;
    float desaturation = 0.6f;
    float flashFadeIn = 0.0f;
    float flashStay = 0.1f;
    float flashFadeOut = 0.2f;
    Color flashColor{1.0f, 1.0f, 1.0f, 0.8f};
    bool fogEnabled = false;
    Color fogColor = Color::BLACK;
    float fogStart = 0.0f;
    float fogEnd = 20.0f;
    Color skydomeFogColor{0.3f, 0.3f, 0.3f, 1.0f};
    float noiseScale = 2.8f;
    // Seconds between noise patterns.
    float noiseChangeTime = 0.06f;
    bool renderEye[2] = {true, true};
    // Vignette opacity at the screen's edge.
    float eyeFactor[2] = {0.1f, 0.1f};
    // Size of the clear ellipse.
    float eyeRadius[2] = {1.0f, 1.0f};
    // 1 follows the screen's aspect, 0 is a circle.
    float eyeOvality[2] = {1.0f, 0.0f};
    float enemyFactor[2] = {1.0f, 1.0f};
    float enemyTrans[2] = {1.0f, 1.0f};
    float enemyDistortFactor[2] = {1.0f, 1.0f};
    unsigned noiseLayers = 3;
    float noiseIntensity[2] = {0.0f, 0.0f};
    bool noiseFiltering = true;
    bool renderPlayerSensing = false;
    // Level block only.
    bool overwriteGlobalParams = false;
};
