#pragma once
// Writes a level's text settings file: the level's own block ("Level
// Settings" of class Level, with its fog, limits, shadow and water keys) and
// dynamic blocks for sectors, portals, sector geometry and the start
// position, in the text settings form that the level casts read.
//
//   LevelSettingsWriter w;
//   LevelSettingsWriter::LevelValues level;
//   level.collisionFile = "<CP>\\Level001\\level.col";
//   w.Level(level);
//   w.Sector("Hall", {"hall_floor", "hall_walls"});
//   w.Portal("Door", Vector3(0, 0, 10), Quaternion::IDENTITY, Vector3(4, 3, 1));
//   w.StartPosition(Vector3(1, 0, 2), 1.5708f, "Hall");
//   std::string text = w.Text();

#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

#include <string>
#include <vector>

class LevelSettingsWriter
{
public:
    // The keys of the level's block, with the level's own defaults.
    struct LevelValues
    {
        std::string name = "Level Settings";
        std::string collisionFile;
        bool useFog = false;
        int wiiFogMode = 0; // an index into the fog-mode table
        float wiiFogStart = 50.0f;
        float wiiFogEnd = 30000.0f;
        Color wiiFogColor = Color::WHITE;
        int pcFogMode = 0;
        float pcFogStart = 50.0f;
        float pcFogEnd = 30000.0f;
        float pcFogDensity = 0.5f;
        Color pcFogColor = Color::WHITE;
        float nearPlane = 1.0f;
        float farPlane = 3000.0f;
        Color backgroundColor = Color::BLACK;
        float depthBiasFactor = 1.0f;
        int memoryLimitPcMib = 100;
        int memoryLimitWiiMib = 20;
        int polyLimitPc = 200000;
        int polyLimitWii = 200000;
        Vector3 lightDirection = Vector3(0.0f, -1.0f, 0.0f);
        Color shadowColor = Color::BLACK;
        int filterSamples = 3;
        float blurFactor = 1.0f;
        int waterMaxAlpha = 200;
        int waterCalcInterval = 4;
        float fresnelScale = 0.9796f;
        float fresnelBias = 0.0204f;
        std::string refractTexture = "<CP>\\Misc\\<TP>\\water_indirect.tga";
        bool skydomeAvailable = true;
        float loadingScreenFadingTime = 1.0f;
    };

    void Level(const LevelValues& values);
    // A sector and its collision model names. count -1 writes the number of
    // names plus one (as the game writes it); otherwise that count.
    void Sector(const std::string& name, const std::vector<std::string>& collisionModels, int count = -1);
    void Portal(const std::string& name, const Vector3& position, const Quaternion& rotation,
                const Vector3& size);
    void SectorGeometry(const std::string& name, const std::string& geometryFile,
                        const std::string& textureDirectory, bool enabled = true);
    // The start position block (a member the level creates, not a dynamic one).
    void StartPosition(const Vector3& position, float rotationY, const std::string& sector);

    const std::string& Text() const { return text; }

private:
    void Begin(bool dynamic, const std::string& className, const std::string& name);
    void Open(const std::string& type, const std::string& name);
    void Close();
    void Key(const std::string& key, const std::string& value);
    void String(const std::string& key, const std::string& value);
    void Int(const std::string& key, int value);
    void Bool(const std::string& key, bool value);
    void Float(const std::string& key, float value);
    void Vector(const std::string& key, const Vector3& value);
    void ColorKey(const std::string& key, const Color& value);
    void QuaternionKey(const std::string& key, const Quaternion& value);
    // The element keys every game element writes (its defaults).
    void GameElementKeys(const std::string& name);

    std::string text;
};
