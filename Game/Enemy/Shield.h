#pragma once
// The shield flashes of invulnerable bosses: each absorbed hit (or a script's
// request) adds an impact at the hit point, and the shield mesh is drawn
// there along the hit direction for the impact's lifetime, its second
// texture sliding across it as the impact ages. A fixed pool of 32 impacts.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

#include <vector>

class GrannyModel;
class Matrix4;

class Shield : public Object, public Singleton<Shield>
{
public:
    static constexpr int MAX_IMPACTS = 32;
    static constexpr const char* MESH_FILE = "<CP>\\Props\\Meshes\\SHLD_01.gr2";
    // How far the second texture slides over an impact's lifetime.
    static constexpr float TEXTURE_SLIDE = 0.95f;

    struct ImpactData
    {
        bool isActive = false;
        Vector3 position = Vector3::ZERO;
        Vector3 direction = Vector3::ZERO; // the negated normal
        Vector3 scale = Vector3::ONE;
        Color color;
        float rotation = 0.0f; // random texture offset in [0, 1]
        float progress = 0.0f;
        float maxProgress = 0.0f;
    };

    Shield() = default;
    ~Shield() override;
    Shield(const Shield&) = delete;
    Shield& operator=(const Shield&) = delete;

    const char* GetClassName() const override { return "Shield"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Reading clears every impact.
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // Loads the mesh as a global asset and joins the cast "Global" as "Shield".
    void Init();
    void Exit();
    void Reset();
    void Update(float dt);
    // Ignored while all 32 are in use.
    void AddImpact(const Vector3& position, const Vector3& normal, const Vector3& scale, float lifetime,
                   const Color& color);
    void Render();

    // The placement of an impact's mesh: right, up and the direction as rows.
    static Matrix4 BuildImpactMatrix(const Vector3& position, const Vector3& direction);
    // The texture matrix of stage 1 for an impact.
    static Matrix4 BuildTextureMatrix(const ImpactData& impact);

    GrannyModel* GetModel() const { return shield; }
    // Replaces the mesh the impacts are drawn with (owned from now on).
    void SetModel(GrannyModel* model);
    const std::vector<ImpactData>& GetImpacts() const { return impacts; }
    int GetActiveImpacts() const { return activeImpacts; }

private:
    GrannyModel* shield = nullptr;
    std::vector<ImpactData> impacts;
    int activeImpacts = 0;
};
