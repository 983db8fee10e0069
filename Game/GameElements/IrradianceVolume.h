#pragma once
// Baked light of a level region: a regular grid of palette-indexed probe
// colours over a box, read from the region's ".pci" grid header and ".irv"
// probe file. Every lit prop, character and enemy asks the volumes for its
// colour by point or bounding sphere and lights itself through a directional
// light whose direction and ambient term are level-wide settings.
//
// A volume whose files are missing, cut short or inconsistent stays without
// probes and answers no lookup; the error names the file.

#include "Library/Base/Object.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Light;
class Sphere;

class IrradianceVolume : public GameElement
{
public:
    // The level-wide settings of the lighting queries.
    class IrradianceParameters : public Object
    {
    public:
        IrradianceParameters() { Reset(); }
        const char* GetClassName() const override { return "IrradianceParameters"; }
        // Section "IrradianceParameters"; the normalised direction follows a read.
        void Serialize(Serializer* serializer, const char* name) override;
        // The defaults.
        void Reset();

        float globalContrast = 1.0f;
        Color standardColor = Color::WHITE;
        float minimumLuminance = 10.0f / 255.0f;
        Color ambientColor = Color::WHITE;
        Vector3 lightDirection = Vector3(1.0f, -1.0f, 0.0f);
        Vector3 normalisedLightDirection;
        bool useVolumes = true;
    };

    static constexpr unsigned HEADER_BYTES = 152;
    static constexpr unsigned PALETTE_BYTES = 768;
    static constexpr const char* PCI_PATH = "<LP>/IrradianceVolumes/%s.pci";
    static constexpr const char* IRV_PATH = "<LP>/IrradianceVolumes/%s.irv";
    static constexpr const char* irradianceParametersName = "IrradianceParameters";

    IrradianceVolume();
    ~IrradianceVolume() override;

    const char* GetClassName() const override { return "IrradianceVolume"; }
    // Section "IrradianceVolume" with "Contrast"; the placement comes from the files.
    void Serialize(Serializer* serializer, const char* name) override;
    // Reloads the files.
    void Reset() override;
    void Update(float deltaTime) override;
    void Render() override {}

    // Reads both files of the element's name; false (reported) leaves it without probes.
    bool Create();
    void Destroy();
    // Takes the two file images; fileName names the grid file in errors
    // (the probe file's name is derived from it). False leaves the volume
    // without probes.
    bool Load(const unsigned char* pci, size_t pciLength, const unsigned char* irv, size_t irvLength,
              const char* fileName);
    bool HasProbes() const { return !points.empty(); }

    // Strictly inside the box.
    bool IsInside(const Vector3& point) const;
    // The largest distance of the point outside the box's faces; 0 or less inside.
    float GetMaxDistance(const Vector3& point) const;
    // Trilinear between the probes, a point outside the grid taken onto its
    // nearest face; scaled by the contrasts and clamped to [minimum luminance, 1].
    Color GetInterpolatedIrradiance(const Vector3& point) const;

    // The first volume (construction order) that holds the point, else the
    // outside colour scaled and clamped.
    static Color GetIrradiance(const Vector3& point);
    // Blends across volume borders within the sphere's radius.
    static Color GetIrradiance(const Sphere& sphere);
    // A directional light of the colour; ambient (or the settings' ambient)
    // times the colour.
    static void ConfigureLight(Light& light, const Color& color, const Color* ambient);
    static void ResetAllVolumes();
    static void OneTimeInit();
    // Defaults, then into the cast "Level" so that the level settings set them.
    static void AddParametersToLevelCast();
    // The one settings object, built on first use (after the heaps).
    static IrradianceParameters& GetIrradianceParameters();

    // In construction order.
    static inline std::vector<IrradianceVolume*> volumes;

    Vector3 origin;
    Vector3 axisX;
    Vector3 axisY;
    Vector3 axisZ;
    Vector3 samplingDistance;
    Vector3 cornerPoint;
    Matrix4 inverseBoxMatrix;
    Vector3 boxExtent;
    uint32_t numPoints = 0;
    uint32_t numPointsX = 0;
    uint32_t numPointsY = 0;
    uint32_t numPointsZ = 0;
    uint32_t numPointsXBy2 = 0;
    uint32_t numPointsYBy2 = 0;
    uint32_t numPointsZBy2 = 0;
    float contrast = 1.0f;
    uint8_t palette[PALETTE_BYTES] = {};
    // One palette index a probe; empty while not loaded.
    std::vector<uint8_t> points;

private:
    Color ProbeColor(uint32_t x, uint32_t y, uint32_t z) const;
};
