/*
 * Passes the sensing view's values through one Serialize routine for both reading and writing, and
 * after a read decides what the shared global block holds. CopyFrom moves values in three
 * directions: global to backup, level to global, and backup to global. The backup is made at a
 * level block's first overriding read and stays with that same object until it is destroyed, so a
 * block that has never overridden the global values has nothing to put back and leaves them alone.
 */
#include "Game/VisualFx/VisualFxSensingParams.h"

#include "Library/Main/Serializer.h"

#include <algorithm>

VisualFxSensingParams::VisualFxSensingParams(VisualFxSensingParams* globalParams_) : globalParams(globalParams_) {}

// Frees the backup without copying it back, so the global block keeps whatever was last written to
// it. The backup is built with a null parent and so makes no backup of its own.
VisualFxSensingParams::~VisualFxSensingParams()
{
    delete copyOfGlobalParams;
}

// A value added to the class must be added here as well, or an override would not reach the global
// block and a restore would not bring the old value back.
void VisualFxSensingParams::CopyFrom(const VisualFxSensingParams& o)
{
    timeToFade = o.timeToFade;
    desaturation = o.desaturation;
    flashFadeIn = o.flashFadeIn;
    flashStay = o.flashStay;
    flashFadeOut = o.flashFadeOut;
    flashColor = o.flashColor;
    fogEnabled = o.fogEnabled;
    fogColor = o.fogColor;
    fogStart = o.fogStart;
    fogEnd = o.fogEnd;
    skydomeFogColor = o.skydomeFogColor;
    noiseScale = o.noiseScale;
    noiseChangeTime = o.noiseChangeTime;
    for (int i = 0; i < 2; ++i)
    {
        renderEye[i] = o.renderEye[i];
        eyeFactor[i] = o.eyeFactor[i];
        eyeRadius[i] = o.eyeRadius[i];
        eyeOvality[i] = o.eyeOvality[i];
        enemyFactor[i] = o.enemyFactor[i];
        enemyTrans[i] = o.enemyTrans[i];
        enemyDistortFactor[i] = o.enemyDistortFactor[i];
        noiseIntensity[i] = o.noiseIntensity[i];
    }
    noiseLayers = o.noiseLayers;
    noiseFiltering = o.noiseFiltering;
    renderPlayerSensing = o.renderPlayerSensing;
}

void VisualFxSensingParams::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("VisualFxSensing", name);
    // The global block has no parent to overwrite, so the flag is neither read nor written for it
    // and keeps its default of false.
    if (globalParams)
        serializer->Update("Overwrite Global Params", &overwriteGlobalParams);
    serializer->Update("Time to fade", &timeToFade);

    serializer->Section("Misc", name);
    serializer->Update("Desaturation", &desaturation);
    serializer->Update("Render Eye Normal", &renderEye[0]);
    serializer->Update("Eye Factor Normal", &eyeFactor[0]);
    serializer->Update("Eye Radius Normal", &eyeRadius[0]);
    serializer->Update("Eye Ovality Normal", &eyeOvality[0]);
    serializer->Update("Render Eye Sensing", &renderEye[1]);
    serializer->Update("Eye Factor Sensing", &eyeFactor[1]);
    serializer->Update("Eye Radius Sensing", &eyeRadius[1]);
    serializer->Update("Eye Ovality Sensing", &eyeOvality[1]);
    serializer->Update("Render Player", &renderPlayerSensing);
    serializer->Update("Enemy Factor Normal", &enemyFactor[0]);
    serializer->Update("Enemy Factor Sensing", &enemyFactor[1]);
    serializer->Update("Enemy Trans Normal", &enemyTrans[0]);
    serializer->Update("Enemy Trans Sensing", &enemyTrans[1]);
    serializer->Update("Enemy Distort Normal", &enemyDistortFactor[0]);
    serializer->Update("Enemy Distort Sensing", &enemyDistortFactor[1]);
    serializer->SectionEnd();

    serializer->Section("Screen Flash", name);
    serializer->Update("Fade In Time", &flashFadeIn);
    serializer->Update("Stay Time", &flashStay);
    serializer->Update("Fade Out Time", &flashFadeOut);
    serializer->Update("Fade Color", &flashColor);
    serializer->SectionEnd();

    serializer->Section("Fog", name);
    serializer->Update("Fog Enabled", &fogEnabled);
    serializer->Update("Fog Color", &fogColor);
    serializer->Update("Fog Start", &fogStart);
    serializer->Update("Fog End", &fogEnd);
    serializer->Update("Skydome Color", &skydomeFogColor);
    serializer->SectionEnd();

    serializer->Section("Noise", name);
    serializer->Update("Noise Scale", &noiseScale);
    // Stored unsigned: a negative count from a file would ask for billions
    // of passes.
    int layers = static_cast<int>(std::min(noiseLayers, MAX_NOISE_LAYERS));
    serializer->Update("Noise Layers", &layers);
    // The second clamp handles what was just read: -1 turns into 4294967295 as an unsigned number
    // and ends as 16, while 5 stays 5.
    noiseLayers = std::min(static_cast<unsigned>(layers), MAX_NOISE_LAYERS);
    serializer->Update("Noise Intensity Normal", &noiseIntensity[0]);
    serializer->Update("Noise Intensity Sensing", &noiseIntensity[1]);
    serializer->Update("Noise Filtering", &noiseFiltering);
    serializer->Update("Noise Change Time", &noiseChangeTime);
    serializer->SectionEnd();
    serializer->SectionEnd();

    // Writing ends here, so saving a block changes neither its own fade value nor the global
    // block.
    if (!serializer->IsReading())
        return;
    // At zero per second a fade would never move. The replacement comes before the copying below,
    // so the global block gets the corrected value too.
    if (timeToFade == 0.0f)
        timeToFade = 1.0f;
    if (!globalParams)
        return;
    if (overwriteGlobalParams)
    {
        // The backup is taken once. At a second overriding read the global block already holds
        // this level's values, and saving those would lose the originals. Example: with a global
        // desaturation of 0.6 and a level value of 0.2, the first read stores 0.6 in the backup
        // and puts 0.2 in the global block; a later read of this block with the flag cleared
        // copies 0.6 back.
        if (!copyOfGlobalParams)
        {
            copyOfGlobalParams = new VisualFxSensingParams(nullptr);
            copyOfGlobalParams->CopyFrom(*globalParams);
        }
        globalParams->CopyFrom(*this);
    }
    else if (copyOfGlobalParams)
        globalParams->CopyFrom(*copyOfGlobalParams);
}
