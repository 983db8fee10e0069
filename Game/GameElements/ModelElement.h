#pragma once
// A placed, static prop of a level whose geometry is a streamed world model,
// loaded and unloaded with the level, with a named sector or by distance from
// the sector indicator. It carries an optional blocking box or capsule (in
// the collision world only near the player), a scale, baked light and a
// fade-in after loading. The class list tells the world which props belong
// to the level start and follows the sectors' loading.

#include "Game/GameElements/IrradianceHelper.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"
#include "Library/Streaming/SchedulerTask.h"
#include "Library/Util/Fader.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

#include <mutex>
#include <vector>

class CollisionObject;
class CollisionShape;
class ModelElement;
class Sector;
class SectorGeometry;

// Unloads a model element's geometry on the loader thread. The element and
// the task unlink each other under ModelElement's unload lock, so that
// neither touches the other once it is gone.
class GeometryUnloadTask : public SchedulerTask
{
public:
    GeometryUnloadTask(SectorGeometry* geometry, ModelElement* model);
    ~GeometryUnloadTask() override;

    bool Execute() override;
    bool IsCancelable() override { return false; }

    SectorGeometry* geometry;
    ModelElement* model;
};

class ModelElement : public GameElement
{
public:
    enum LoadingType
    {
        LOADING_WITH_LEVEL = 0,
        LOADING_WITH_SECTOR = 1,
        LOADING_BY_DISTANCE = 2,
    };

    enum CollisionType
    {
        COLLISION_BOX = 0,
        COLLISION_CAPSULE = 1,
    };

    struct Collision
    {
        CollisionType collisionType = COLLISION_BOX;
        // Box: the model-space corners. Capsule: the centre's offset, and radius (x) and height (y).
        Vector3 collisionMinVertex{-1.0f, 0.0f, -0.5f};
        Vector3 collisionMaxVertex{1.0f, 1.0f, 1.0f};
    };

    enum Parameter
    {
        PARAM_BLOCKING = 0,
    };

    static constexpr int PARAMETER_COUNT = 32;
    static constexpr float COLLISION_RANGE = 3.0f;
    static constexpr float HURT_AND_REFLECT_RANGE = 20.0f;
    static constexpr float COLLISION_MARGIN = 0.1f;
    static constexpr float MIN_SCALE = 0.5f;
    static constexpr float MAX_SCALE = 2.0f;
    // The heap the streamed models of props go to.
    static constexpr int PROP_HEAP_ID = 1;

    ModelElement();
    ~ModelElement() override;

    const char* GetClassName() const override { return "ModelElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    Vector3 GetScale() const override { return scale; }
    void SetScale(const Vector3& newScale) override;
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void SetEnabled(bool enabled) override;
    Fader* GetFader() override { return &fader; }
    Parameters* GetParameters() override { return &parameters; }
    void GetShadowTriangles(const Box& box, const Vector3& lightDir, bool useClipPlane, Plane* clipPlane) override;
    virtual void BakeIrradiance();

    // ---- The world's calls ----
    static void OnLevelLoaded();
    static bool AreLevelStartElementsReady();
    static void OnSectorLoaded(Sector* sector) { OnSectorLoadedChanged(sector, true); }
    static void OnSectorUnloaded(Sector* sector) { OnSectorLoadedChanged(sector, false); }
    static void OnSectorLoadedChanged(Sector* sector, bool loaded);
    static unsigned GetModelElementCount() { return static_cast<unsigned>(modelElements.size()); }
    static ModelElement* GetModelElement(unsigned index) { return modelElements[index]; }
    // The run account: the props of the level that ends, with their loads and unloads.
    static void ReportLevel(unsigned levelId);

    void Load();
    // Deferred: through a GeometryUnloadTask on the loader thread.
    void Unload(bool deferred);
    bool IsReady() const;
    void Create();
    void Destroy();
    void CreateCollision();
    void DestroyCollision();
    void UpdateCollision();
    bool IsBlocking() const { return parameters.GetBool(PARAM_BLOCKING); }
    void HandleLoadingSphere();
    void OnGeometryLoaded();

    SectorGeometry* GetGeometry() const { return geometry; }
    CollisionObject* GetCollisionObject() const { return collisionObject; }
    bool IsCollisionInWorld() const { return addedCollisionToPhysics; }
    // The deferred unload not yet done, if any.
    bool HasPendingUnload() const;
    unsigned GetLoadCount() const { return loadCount; }
    unsigned GetUnloadCount() const { return unloadCount; }

    SectorGeometry* geometry = nullptr; // owned
    int loadingType = LOADING_WITH_SECTOR;
    int priority = 0;
    String modelName;
    Parameters parameters{PARAMETER_COUNT};
    Collision collision;
    CollisionObject* collisionObject = nullptr; // owned
    CollisionShape* collisionShape = nullptr;   // owned
    bool addedCollisionToPhysics = false;
    IrradianceHelper irradiance;
    Vector3 scale = Vector3::ONE;
    Fader fader{1.0f};
    String modelNamePrefix;
    float loadingRadius = 20.0f;
    bool isLoaded = false;
    String loadSectorName;
    Fader loadingFader{1.0f};
    float loadingFadeTime = 0.5f;
    Matrix4 matrix = Matrix4::IDENTITY;
    bool loadingError = false;
    bool texturesReady = false;
    bool hurtAndReflectOnHit = false;

    static inline std::vector<ModelElement*> modelElements;

private:
    friend class GeometryUnloadTask;

    void DoRender(float alpha);
    Vector3 BoxCollisionCenter(const Vector3& position, const Quaternion& rotation, float s) const;
    // Drops the link to a deferred unload, so that it leaves the geometry alone;
    // true when the unload had not run yet.
    bool DetachUnloadTask();

    // Guarded by unloadLock: the element and its task reach each other only through it.
    GeometryUnloadTask* taskToInform = nullptr;
    unsigned loadCount = 0;
    unsigned unloadCount = 0;

    static std::mutex& UnloadLock();
};
