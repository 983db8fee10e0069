#pragma once
// The render attributes of every mesh, found by name. Least form until the
// rendering core is built; the game creates it during start-up. Attributes
// register themselves while they live.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

#include <vector>

class Mesh;
class MeshAttributes;

class MeshAttributesManager : public Singleton<MeshAttributesManager>
{
public:
    ~MeshAttributesManager() override;

    void Reset() { CallTrace::Record("MeshAttributesManager::Reset"); }

    // The registered attribute of that name bound to the mesh, or a new one
    // (added to the cast castName when addCastMember; owned by the cast then).
    MeshAttributes* CreateMeshAttributes(const char* meshID, Mesh* mesh, bool addCastMember,
                                         const char* castName);
    // The first attribute bound to the mesh, or null.
    MeshAttributes* GetAttributes(Mesh* mesh) const;
    bool IsRegistered(const MeshAttributes* attributes) const;
    // A mesh going away: no attribute keeps pointing at it.
    void OnMeshDeleted(const Mesh* mesh);

    void Register(MeshAttributes* attributes);
    void Unregister(MeshAttributes* attributes);

private:
    std::vector<MeshAttributes*> registered;
    // Attributes made without a cast to hold them.
    std::vector<MeshAttributes*> owned;
};
