#include "Game/Character/CharacterManager.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/Granny/GrannyMaterial.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Math/Math.h"

#include <strings.h>

namespace CharacterTable
{

// Model and mesh are separate files, so that several characters can share one model: the three
// monks differ only in their mesh.
struct Row
{
    const char* name;
    const char* model;
    const char* mesh;
};

// Adjacent string literals are joined at compile time, so each entry becomes one complete path.
#define CHARACTER_PC "<CP>/Characters/PC/Meshes/"
#define CHARACTER_NPC "<CP>/Characters/NPC/Meshes/"
#define CHARACTER_ENEMY "<CP>/Characters/Enemies/Meshes/"

// The index of a row is the character's type number. Inserting a row anywhere but at the end
// shifts the ranges tested below, and a row too few would leave null strings at the end without a
// compile error.
constexpr Row ROWS[NUM_CHARACTERS] = {
    {"Player", CHARACTER_PC "dravin_model.gr2", CHARACTER_PC "dravin_mesh.gr2"},
    {"Monk 1", CHARACTER_ENEMY "ENMY_M01_V1_model.gr2", CHARACTER_ENEMY "ENMY_M01_V1_mesh.gr2"},
    {"Monk 2", CHARACTER_ENEMY "ENMY_M01_V1_model.gr2", CHARACTER_ENEMY "ENMY_M02_V1_mesh.gr2"},
    {"Monk 3", CHARACTER_ENEMY "ENMY_M01_V1_model.gr2", CHARACTER_ENEMY "ENMY_M03_V1_mesh.gr2"},
    {"Farmer 1", CHARACTER_ENEMY "ENMY_F01_V1_model.gr2", CHARACTER_ENEMY "ENMY_F01_V1_mesh.gr2"},
    {"Farmer 1 v2", CHARACTER_ENEMY "ENMY_F01_V1_model.gr2", CHARACTER_ENEMY "ENMY_F01_V2_mesh.gr2"},
    {"Farmer 2", CHARACTER_ENEMY "ENMY_F01_V1_model.gr2", CHARACTER_ENEMY "ENMY_F02_V1_mesh.gr2"},
    {"Climber 1", CHARACTER_ENEMY "ENMY_C01_V1_model.gr2", CHARACTER_ENEMY "ENMY_C01_V1_mesh.gr2"},
    {"Climber 2", CHARACTER_ENEMY "ENMY_C01_V1_model.gr2", CHARACTER_ENEMY "ENMY_C02_V1_mesh.gr2"},
    {"Farmer 1 v3", CHARACTER_ENEMY "ENMY_F01_V1_model.gr2", CHARACTER_ENEMY "ENMY_F01_V1_mesh.gr2"},
    {"Wallboss", CHARACTER_ENEMY "WallBoss_model.gr2", CHARACTER_ENEMY "WallBoss_mesh.gr2"},
    {"PassBoss", CHARACTER_ENEMY "PassBoss_model.gr2", CHARACTER_ENEMY "PassBoss_mesh.gr2"},
    {"ShadowBoss", CHARACTER_ENEMY "SHADOWBOSS_V1_model.gr2", CHARACTER_ENEMY "SHADOWBOSS_V1_mesh.gr2"},
    {"CampBoss", CHARACTER_ENEMY "CAMPBOSS_V1_model.gr2", CHARACTER_ENEMY "CAMPBOSS_V1_mesh.gr2"},
    {"SummitBoss", CHARACTER_ENEMY "SUMMITBOSS_V1_model.gr2", CHARACTER_ENEMY "SUMMITBOSS_V1_mesh.gr2"},
    {"Tamsek", CHARACTER_PC "dravin_model.gr2", CHARACTER_NPC "Tamsek_mesh.gr2"},
    {"Vulture", CHARACTER_ENEMY "vulture_model.gr2", CHARACTER_ENEMY "vulture_mesh.gr2"},
    {"Corvad", CHARACTER_NPC "corvad_model.gr2", CHARACTER_NPC "corvad_mesh.gr2"},
    {"Sarvik", CHARACTER_NPC "sarvik_model.gr2", CHARACTER_NPC "sarvik_mesh.gr2"},
    {"Welbo Pa", CHARACTER_NPC "welbo_model.gr2", CHARACTER_NPC "welbo_mesh.gr2"},
    {"Pelia", CHARACTER_NPC "pelia_model.gr2", CHARACTER_NPC "pelia_mesh.gr2"},
    {"Zuneth", CHARACTER_NPC "Zuneth_model.gr2", CHARACTER_NPC "Zuneth_mesh.gr2"},
    {"Ornak", CHARACTER_PC "dravin_model.gr2", CHARACTER_NPC "ornak_mountaingear_mesh.gr2"},
    {"Tamsek Mountain", CHARACTER_PC "dravin_model.gr2", CHARACTER_NPC "tamsek_mountaingear_mesh.gr2"},
    {"Wallboss v2", CHARACTER_ENEMY "WallBoss_model.gr2", CHARACTER_ENEMY "WallBoss_mesh.gr2"},
    {"Dravin", CHARACTER_PC "dravin_model.gr2", CHARACTER_PC "dravin_mesh.gr2"},
    {"Dravin Mountain", CHARACTER_PC "dravin_model.gr2", CHARACTER_PC "dravin_mountaingear_mesh.gr2"},
    {"Dravin High Alt", CHARACTER_PC "dravin_model.gr2", CHARACTER_PC "dravin_high_altitude_mesh.gr2"},
    {"Farmer 1 v4", CHARACTER_ENEMY "ENMY_F01_V1_model.gr2", CHARACTER_ENEMY "ENMY_F01_V2_mesh.gr2"},
    {"Monk1 A", CHARACTER_ENEMY "ENMY_M01_V1_model.gr2", CHARACTER_ENEMY "ENMY_M01a_V1_mesh.gr2"},
    {"Sexton", CHARACTER_ENEMY "ENMY_M01_V1_model.gr2", CHARACTER_ENEMY "ENMY_M03_V1_mesh.gr2"},
};

#undef CHARACTER_PC
#undef CHARACTER_NPC
#undef CHARACTER_ENEMY

bool InTable(unsigned type)
{
    // One comparison is enough because the type is unsigned: -1 converted to it becomes a huge
    // number and fails.
    return type < static_cast<unsigned>(NUM_CHARACTERS);
}

bool Between(int type, int low, int high)
{
    return type >= low && type <= high;
}

// The skeletons whose bone names begin with "j": the player's rig and the humans.
bool HasHumanSkeleton(int type)
{
    // By row these are the player, Tamsek, Corvad to Tamsek Mountain and the three Dravin outfits.
    // The vulture at 16 and the second wall boss at 24 fall in the gaps.
    return type == 0 || type == 15 || Between(type, 17, 23) || Between(type, 25, 27);
}

// The file name without its folder; null counts as empty.
const char* FileNameOf(const char* path)
{
    if (path == nullptr)
        return "";
    // The result points into the given path, so it lives only as long as that does. Both kinds of
    // slash count, and a path that ends in one gives an empty name.
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    return name;
}

} // namespace CharacterTable

CharacterManager::~CharacterManager()
{
    Reset();
}

unsigned CharacterManager::Resolve(unsigned type) const
{
    // Replaces the player type once; other numbers pass through unchanged, including those outside
    // the table, so callers still have to check the range.
    return type == CHARACTER_PLAYER ? static_cast<unsigned>(playerCharacter) : type;
}

void CharacterManager::Reset()
{
    for (std::vector<GrannyMaterialSet*>& sets : characterMaterialSets)
    {
        for (GrannyMaterialSet* set : sets)
            delete set;
        // Swapping with a temporary releases the vector's memory as well. The emptied list is also
        // what tells CreateMeshes to build the sets again.
        std::vector<GrannyMaterialSet*>().swap(sets);
    }
}

void CharacterManager::Exit()
{
    Reset();
    comboBoxString = String();
    comboBoxStringUnused = String();
}

const char* CharacterManager::GetCharacterName(unsigned type) const
{
    return CharacterTable::InTable(type) ? CharacterTable::ROWS[type].name : nullptr;
}

const char* CharacterManager::GetCharacterModel(unsigned type) const
{
    // The type is not resolved here, unlike in GetCharacterMesh. The player row and the three
    // Dravin outfits name the same model file, so the outfit makes no difference.
    return CharacterTable::InTable(type) ? CharacterTable::ROWS[type].model : nullptr;
}

const char* CharacterManager::GetCharacterMesh(unsigned type) const
{
    // The outfits differ in their mesh, so the player type must give the mesh of the current
    // playerCharacter.
    type = Resolve(type);
    return CharacterTable::InTable(type) ? CharacterTable::ROWS[type].mesh : nullptr;
}

int CharacterManager::FindMatchingCharacter(const char* meshFile, const char* modelFile) const
{
    using CharacterTable::FileNameOf;
    const char* mesh = FileNameOf(meshFile);
    const char* model = FileNameOf(modelFile);
    // Folders and case are ignored, and the lowest matching type wins. Farmer 1 v3 has the same
    // files as Farmer 1, so a search for them returns 4 and not 9. The mesh of the current player
    // character is found at type 0 first.
    for (unsigned type = 0; type < static_cast<unsigned>(NUM_CHARACTERS); ++type)
    {
        if (strcasecmp(FileNameOf(GetCharacterMesh(type)), mesh) == 0 &&
            strcasecmp(FileNameOf(GetCharacterModel(type)), model) == 0)
            return static_cast<int>(type);
    }
    return -1;
}

bool CharacterManager::IsGhostEnemy(int type)
{
    // Rows 1 to 9 are the monks, farmers and climbers; rows 28 to 30 are their later variants at
    // the end of the table.
    return CharacterTable::Between(type, 1, 9) || CharacterTable::Between(type, 28, 30);
}

namespace CharacterTable
{
// Ten bones each, with the particle system of the effect emitted there.
constexpr BoneEffectIndexMapping GHOST_PARTICLE_BONES[] = {
    {"bjLeftBicep", 1}, {"bjRightBicep", 1}, {"bjLeftHand", 0},  {"bjRightHand", 0}, {"bjSpine1", 2},
    {"bjLeftCalf", 1},  {"bjRightCalf", 1},  {"bjLeftFoot", 0},  {"bjRightFoot", 0}, {"bjHead", 1},
    {nullptr, 0}};
// The same ten places as for the ghosts, but this skeleton's bone names begin with "j" instead of
// "bj". The null name marks the end, since the list is handed on without a count.
constexpr BoneEffectIndexMapping SARVIK_PARTICLE_BONES[] = {
    {"jLeftBicep", 1}, {"jRightBicep", 1}, {"jLeftHand", 0},  {"jRightHand", 0}, {"jSpine1", 2},
    {"jLeftCalf", 1},  {"jRightCalf", 1},  {"jLeftFoot", 0},  {"jRightFoot", 0}, {"jHead", 1},
    {nullptr, 0}};
} // namespace CharacterTable

void CharacterManager::CreateEnemyParticleEffects(unsigned type, GameElement* element, EnemyParticleEffect*& normal,
                                                  EnemyParticleEffect*& sensing)
{
    const BoneEffectIndexMapping* bones = nullptr;
    if (IsGhostEnemy(static_cast<int>(type)))
        bones = CharacterTable::GHOST_PARTICLE_BONES;
    else if (type == CHARACTER_SARVIK)
        bones = CharacterTable::SARVIK_PARTICLE_BONES;
    // Types without such effects get null in both outputs, so the caller never keeps stale
    // pointers.
    if (bones == nullptr)
    {
        normal = nullptr;
        sensing = nullptr;
        return;
    }
    // Both effects use the same bone list, which is static and so outlives them. The manager keeps
    // neither pointer; they belong to the caller.
    sensing = new EnemyParticleEffect(MultiParticleSystemEffects::EFFECT_ENEMY_SENSING, bones, element);
    normal = new EnemyParticleEffect(MultiParticleSystemEffects::EFFECT_ENEMY_NORMAL, bones, element);
}

bool CharacterManager::IsPlayerCharacter(int type)
{
    return type == 0 || CharacterTable::Between(type, 25, 27);
}

bool CharacterManager::NeedsShadows(int type)
{
    return !IsGhostEnemy(type);
}

void CharacterManager::ConfigurePropAttributes(int type, BaseAttributes& attributes) const
{
    // Resolved first, so that the player type is drawn with the settings of the character it
    // stands for.
    const int resolved = type == CHARACTER_PLAYER ? static_cast<int>(playerCharacter) : type;
    // A number outside the table leaves the attributes as they were.
    if (!CharacterTable::Between(resolved, 0, NUM_CHARACTERS - 1))
        return;
    if (IsGhostEnemy(resolved) || resolved == CHARACTER_SARVIK)
        attributes.SetTechnique(0.0f, 0.0f, "GhostShader", "MaxOpacity=0.5; DistortFactor=0.5");
    else if (resolved == CHARACTER_ENEMY_SUMMITBOSS)
        attributes.SetTechnique(0.0f, 0.0f, "LitVertexColorsTechnique",
                                "SetBlending=true;BlendAlways=false;AlphaTest=false");
    else if (resolved == CHARACTER_VULTURE)
        attributes.SetTechnique(0.0f, 0.0f, "LitVertexColorsTechnique", "SetBlending=true;AlphaTest=true");
    else
        attributes.SetTechnique(0.0f, 0.0f, "LitVertexColorsTechnique",
                                "SetBlending=true;BlendAlways=true;AlphaTest=true");
}

bool CharacterManager::NeedsSeparateAlphaRendering(int type) const
{
    using CharacterTable::Between;
    const int resolved = type == CHARACTER_PLAYER ? static_cast<int>(playerCharacter) : type;
    // Rows 10 to 13 are the bosses from Wallboss to CampBoss, and row 24 is the second wall boss,
    // next to the Dravin outfits at 25 to 27. SummitBoss at 14 is not included.
    return resolved == 0 || Between(resolved, 10, 13) || Between(resolved, 24, 27);
}

float CharacterManager::HeadBoneZOffsetRotation(unsigned type) const
{
    switch (Resolve(type))
    {
    // The five farmers share one model file, and for that skeleton the head offset is turned by
    // half a circle.
    case CHARACTER_ENEMY_FARMER1:
    case CHARACTER_ENEMY_FARMER1_V2:
    case CHARACTER_ENEMY_FARMER2:
    case CHARACTER_ENEMY_FARMER1_V3:
    case CHARACTER_ENEMY_FARMER1_V4:
        return Math::PI;
    default:
        return 0.0f;
    }
}

const char* CharacterManager::GetHeadBoneName(unsigned type) const
{
    type = Resolve(type);
    // Null means there is no head bone to use, either for the vulture or for a number outside the
    // table, so callers have to test for it.
    if (!CharacterTable::InTable(type) || type == CHARACTER_VULTURE)
        return nullptr;
    return CharacterTable::HasHumanSkeleton(static_cast<int>(type)) ? "jHead" : "bjHead";
}

const char* CharacterManager::GetHandBoneName(unsigned type) const
{
    type = Resolve(type);
    if (!CharacterTable::InTable(type) || type == CHARACTER_VULTURE)
        return nullptr;
    if (CharacterTable::HasHumanSkeleton(static_cast<int>(type)))
        return "jRightHand";
    // Among the skeletons with "bj" names, the shadow boss alone uses a different bone for the
    // hand.
    return type == CHARACTER_ENEMY_SHADOWBOSS ? "bjRightHandMid" : "bjRightHand";
}

CharacterManager::TextureLookUpDelegate* CharacterManager::GetTextureLookUpDelegate(unsigned type)
{
    // These two variants reuse the mesh files of Farmer 1 and Farmer 1 v2, so only their texture
    // names can set them apart. The delegate is newly allocated and the caller deletes it; null
    // means the names stay unchanged.
    if (type == CHARACTER_ENEMY_FARMER1_V3)
        return new TextureLookUpDelegate(this, &CharacterManager::TextureLookUpFarmer1V3);
    if (type == CHARACTER_ENEMY_FARMER1_V4)
        return new TextureLookUpDelegate(this, &CharacterManager::TextureLookUpFarmer1V4);
    return nullptr;
}

void CharacterManager::TextureLookUpFarmer1V3(String& textureName)
{
    textureName.ReplaceNoCase("_V1", "_V3", 1, false);
}

void CharacterManager::TextureLookUpFarmer1V4(String& textureName)
{
    // This variant shares the V2 mesh, so "_V2" is the part to replace here, not "_V1".
    textureName.ReplaceNoCase("_V2", "_V4", 1, false);
}

const std::vector<GrannyMaterialSet*>& CharacterManager::GetMaterialSets(int type) const
{
    // A static empty list gives the returned reference something lasting to refer to when the type
    // is out of range.
    static const std::vector<GrannyMaterialSet*> none;
    return CharacterTable::Between(type, 0, NUM_CHARACTERS - 1) ? characterMaterialSets[type] : none;
}

GrannyModel* CharacterManager::CreateModel(unsigned type)
{
    // Resolving up front makes the model file and the material cache both belong to the actual
    // character.
    type = Resolve(type);
    if (!CharacterTable::InTable(type))
        return nullptr;
    GrannyModel* model = AssetManager::Instance().CreateGrannyModel(CharacterTable::ROWS[type].model, nullptr,
                                                                    GrannyScene::LOADFLAG_DEFAULT);
    if (model == nullptr)
        return nullptr;
    // The meshes go in before the render order and the bounding sphere are worked out, since both
    // depend on them.
    CreateMeshes(type, model);
    model->UpdateRenderOrder();
    model->ComputeBoundingSphere();
    return model;
}

void CharacterManager::CreateMeshes(unsigned type, GrannyModel* model)
{
    type = Resolve(type);
    if (!CharacterTable::InTable(type) || model == nullptr)
        return;
    AssetManager& assets = AssetManager::Instance();
    const char* meshName = CharacterTable::ROWS[type].mesh;
    // Materials are left out of the load because the sets cached below supply them.
    GrannyFile* meshFile = assets.CreateGrannyFile(meshName, nullptr, GrannyScene::LOADFLAG_IGNORE_MATERIALS);
    model->SetMeshTemplates(meshFile, false);

    std::vector<GrannyMaterialSet*>& sets = characterMaterialSets[type];
    // Counted after the templates are in place, so that the number is that of the new mesh file.
    const int bindings = model->GetMeshCount();
    if (sets.empty())
    {
        // Made once per type and level, so each texture of the type is looked up once.
        TextureLookUpDelegate* rename = GetTextureLookUpDelegate(type);
        const String texturePaths = assets.BuildTexturePaths(meshName, nullptr);
        // One slot per mesh, null to begin with, so that a mesh without a template keeps its place
        // and the later indices still match.
        sets.resize(static_cast<size_t>(bindings), nullptr);
        for (int i = 0; i < bindings; ++i)
            if (GrannyMeshTemplate* meshTemplate = model->GetMeshTemplate(static_cast<unsigned>(i)))
                sets[static_cast<size_t>(i)] =
                    meshTemplate->CreateMaterialSet(texturePaths.c_str(), false, rename);
        // The delegate is needed only while the sets are made; deleting null is harmless for types
        // without one.
        delete rename;
    }
    for (int i = 0; i < bindings; ++i)
    {
        GrannyMeshTemplate* meshTemplate = model->GetMeshTemplate(static_cast<unsigned>(i));
        // A model of this type with more meshes than the first one had keeps
        // the extra meshes' default materials rather than reading past the list.
        if (meshTemplate == nullptr)
            continue;
        const GrannyMaterialSet* set =
            static_cast<size_t>(i) < sets.size() ? sets[static_cast<size_t>(i)] : nullptr;
        // The meshes are created for this model, while the set passed in is the cached one, shared
        // by later models of the type and still owned by the manager.
        model->ChangeMeshAt(i, meshTemplate->CreateGrannyMesh(set), meshTemplate->IsRigid());
    }
}
