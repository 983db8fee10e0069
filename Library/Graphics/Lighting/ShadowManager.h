#pragma once
// Projected shadows of game elements. Casters register with the resolution
// of their map, receivers (the level's geometry, props) once each. Every
// frame, before the world is drawn, each visible caster blends its shadow
// settings from the level's shadow boxes it stands in, takes a map of its
// resolution from a pool (its own map of the last frame when it can) and
// draws itself into it; after the transparent pass the maps are projected
// onto the triangles every other receiver has in the caster's shadow box.

#include "Library/Base/Singleton.h"
#include "Library/Math/Box.h"
#include "Library/Math/Vector3.h"
#include "Library/Streaming/Resource.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <vector>

class GameElement;
class ProjectiveShadow;
class ShadowBox;

struct ShadowCasterItem
{
    GameElement* element = nullptr;
    // Taken from the pool this frame, or none.
    ProjectiveShadow* shadow = nullptr;
    Box shadowBox;
    // Square map size in texels, 8 .. 256.
    unsigned resolution = 0;
    Vector3 lightDirection = Vector3(0.0f, 0.0f, 0.0f);
    Color shadowColor = Color::BLACK;
    unsigned samples = 0;
    float blurFactor = 0.0f;
};

struct ShadowPoolElement
{
    ProjectiveShadow* shadow = nullptr;
    unsigned resolution = 0;
    const GameElement* lastOwnerId = nullptr;
    bool isUsed = false;
};

// The settings one box (or the level's defaults) gives a caster.
struct BoxInfluence
{
    Color color;
    Vector3 direction;
    float fade = 0.0f;
    unsigned samples = 0;
    float blurFactor = 0.0f;
};

class ShadowManager : public Singleton<ShadowManager>, public Resource
{
public:
    using Caster = ShadowCasterItem;

    static constexpr unsigned MIN_RESOLUTION = 8;
    static constexpr unsigned MAX_RESOLUTION = 256;
    // The frame counter stays below 2^31.
    static constexpr unsigned COUNTER_LIMIT = 0x7FFFFFFFu;
    static constexpr const char* LEVEL_SHADOW_FILE = "<PLP>\\Settings\\level.shadow";

    ShadowManager();
    ~ShadowManager() override;

    // Reads the level's shadow boxes.
    void OnLevelInit();
    // Frees the pool, forgets casters, receivers and boxes.
    void OnLevelExit();
    // Draws the maps of the visible casters; first thing of the frame's rendering.
    void UpdateShadowMaps();
    // Projects them; after the transparent pass.
    void RenderShadow();

    // Resolution clamped to 8..256; an element already registered is ignored.
    void AddCaster(GameElement* element, unsigned resolution);
    // Clamped to 8..256; ignored for an element that casts no shadow.
    void ChangeShadowResolution(GameElement* element, unsigned resolution);
    // 0 for an element that casts no shadow.
    unsigned GetShadowResolution(GameElement* element) const;
    // Elements that are not registered are ignored.
    void RemoveCaster(GameElement* element);
    // Once per element.
    void AddReceiver(GameElement* element);
    void RemoveReceiver(GameElement* element);

    // Nothing when the file does not exist; asynchronous: through the resource loader.
    void Load(const char* path, bool async);
    // The level shadow file; a bad file is reported by name and gives no boxes.
    void OnDataLoaded(unsigned char* data, unsigned length) override;
    void DestroyShadowBoxes();

    // The caster record of the element, null when it casts no shadow.
    const Caster* FindCaster(const GameElement* element) const;
    bool IsReceiver(const GameElement* element) const;
    // Whether the element casts a shadow this frame.
    bool IsRendered(GameElement* element) const;

    const std::vector<ShadowCasterItem>& GetCasters() const { return shadowCasters; }
    const std::vector<GameElement*>& GetReceivers() const { return shadowReceivers; }
    const std::vector<ShadowBox*>& GetShadowBoxes() const { return shadowBoxes; }
    const std::vector<ShadowPoolElement>& GetPool() const { return shadowPool; }
    // Blends the box settings of every rendered caster (UpdateShadowMaps does it first).
    void UpdateCasterData();

    // The game tells which elements are enemies (which cast only while active);
    // null: none is.
    static bool (*isEnemy)(const GameElement* element);

    // The level's default shadow, set from its settings.
    Vector3 defaultLightDirection = Vector3(0.0f, -1.0f, 0.0f);
    Color defaultShadowColor = Color::BLACK;
    unsigned defaultFilterSamples = 3;
    float defaultBlurFactor = 1.0f;
    unsigned internalCounter = 0;
    ShadowCasterItem* currentCasterItem = nullptr;
    unsigned flushedCount = 0;

private:
    ShadowCasterItem* Find(const GameElement* element);
    void InterpolateInfluences(ShadowCasterItem& caster, const std::vector<BoxInfluence>& influences) const;
    void BeginAcquireProjectedShadows();
    void AddAcquiringObject(GameElement* element);
    bool IsGoingToBeAcquired(const GameElement* element) const;
    ProjectiveShadow* AcquireProjectedShadow(unsigned resolution, const GameElement* element);
    void EndAcquireProjectedShadows();
    bool GotVisibleThisFrame(const GameElement* element) const;
    void FreePool();

    std::vector<ShadowCasterItem> shadowCasters;
    std::vector<GameElement*> shadowReceivers;
    std::vector<ShadowBox*> shadowBoxes;
    std::vector<ShadowPoolElement> shadowPool;
    std::vector<GameElement*> acquiringElements;
    std::vector<GameElement*> visibleInLastFrame;
    // For messages about the file being read.
    String loadingPath;
};
