/*
 * Declares the owner of the settings blocks and the blocks themselves, each pairing texture names
 * with the textures loaded from them. Users reach the blocks through the singleton's public
 * pointers, which are null outside their lifetimes: Init to Exit for the global and enemy death
 * blocks, OnLevelInit to OnLevelExit for the level block.
 */
#pragma once
// The settings the game's material techniques read while they set up a draw:
// a global block read with the global settings, a block per level, and the
// enemy death effect's parameters.

#include "Library/Base/Singleton.h"
#include "Library/Base/Object.h"
#include "Library/Util/String.h"

// Only pointers to it are needed here; code that deletes one must see the full type.
class EnemyDeathFxParameters;
class Texture;

class VisualFxParameters : public Singleton<VisualFxParameters>
{
public:
    class GlobalParameters : public Object
    {
    public:
        GlobalParameters() = default;
        ~GlobalParameters() override;
        // A copy would hold the same texture pointer and give back its one reference twice.
        GlobalParameters(const GlobalParameters&) = delete;
        GlobalParameters& operator=(const GlobalParameters&) = delete;
        const char* GetClassName() const override { return "GlobalShaderParametersGlobal"; }
        void Serialize(Serializer* serializer, const char* name) override;

        String ghostDistortionTextureName = "<CP>\\Misc\\<TP>\\enemy_indirect.tga";
        Texture* ghostDistortionTexture = nullptr;
        // Used until settings are read, as are the other defaults in these blocks.
        float decalOpacityAlphaBlend = 0.5f;
        float decalOpacityMultiply = 0.5f;
        float decalOpacityAdd = 0.5f;
    };

    class LocalParameters : public Object
    {
    public:
        LocalParameters() = default;
        ~LocalParameters() override;
        LocalParameters(const LocalParameters&) = delete;
        LocalParameters& operator=(const LocalParameters&) = delete;
        const char* GetClassName() const override { return "GlobalShaderParametersLocal"; }
        void Serialize(Serializer* serializer, const char* name) override;

        // 0 to 1.
        float ghostDesaturation = 0.0f;
        String iceTexture1Name;
        // Null while its name is empty or nothing has been read.
        Texture* iceTexture1 = nullptr;
        String iceTexture2Name;
        Texture* iceTexture2 = nullptr;
        String iceTexture3Name;
        Texture* iceTexture3 = nullptr;
        String detailTextureName;
        float detailScale = 4.0f;
        Texture* detailTexture = nullptr;
    };

    ~VisualFxParameters() override;

    void Init();
    void Exit();
    void AddToGlobalCast();
    void OnLevelInit();
    void AddToLevelCast();
    void OnLevelExit();

    bool isInitialised = false;
    // Owned here, while the casts only get the pointer.
    GlobalParameters* globalParameters = nullptr;
    // Only while a level is loaded.
    LocalParameters* localParameters = nullptr;
    EnemyDeathFxParameters* enemyDeathFx = nullptr;
};
