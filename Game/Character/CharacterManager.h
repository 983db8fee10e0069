#pragma once
// The table of every animated figure type: its name, model and mesh files,
// how it is drawn, which bones are its head and hand. It builds the models of
// a type and shares the type's material sets between all of its models for a
// level. Type 0 stands for the player's current outfit in most queries.

#include "Library/Base/Singleton.h"
#include "Library/Events/Delegate.h"
#include "Library/Util/String.h"

#include <vector>

class BaseAttributes;
class EnemyParticleEffect;
class GameElement;
class GrannyMaterialSet;
class GrannyModel;

enum CharacterType
{
    CHARACTER_INVALID = -1,
    CHARACTER_PLAYER = 0,
    CHARACTER_ENEMY_MONK1 = 1,
    CHARACTER_ENEMY_MONK2 = 2,
    CHARACTER_ENEMY_MONK3 = 3,
    CHARACTER_ENEMY_FARMER1 = 4,
    CHARACTER_ENEMY_FARMER1_V2 = 5,
    CHARACTER_ENEMY_FARMER2 = 6,
    CHARACTER_ENEMY_CLIMBER1 = 7,
    CHARACTER_ENEMY_CLIMBER2 = 8,
    CHARACTER_ENEMY_FARMER1_V3 = 9,
    CHARACTER_ENEMY_WALLBOSS = 10,
    CHARACTER_ENEMY_PASSBOSS = 11,
    CHARACTER_ENEMY_SHADOWBOSS = 12,
    CHARACTER_ENEMY_CAMPBOSS = 13,
    CHARACTER_ENEMY_SUMMITBOSS = 14,
    CHARACTER_TAMSEK = 15,
    CHARACTER_VULTURE = 16,
    CHARACTER_CORVAD = 17,
    CHARACTER_SARVIK = 18,
    CHARACTER_WELBO_PA = 19,
    CHARACTER_PELIA = 20,
    CHARACTER_ZUNETH = 21,
    CHARACTER_ORNAK = 22,
    CHARACTER_TAMSEK_MOUNTAIN = 23,
    CHARACTER_ENEMY_WALLBOSS_V2 = 24,
    CHARACTER_DRAVIN = 25,
    CHARACTER_DRAVIN_MOUNTAIN = 26,
    CHARACTER_DRAVIN_HIGH_ALT = 27,
    CHARACTER_ENEMY_FARMER1_V4 = 28,
    CHARACTER_ENEMY_MONK1_A = 29,
    CHARACTER_ENEMY_SEXTON = 30,
    NUM_CHARACTERS = 31,
};

class CharacterManager : public Singleton<CharacterManager>
{
public:
    using TextureLookUpDelegate = Delegate<void, String&>;

    CharacterManager() = default;
    ~CharacterManager();
    CharacterManager(const CharacterManager&) = delete;
    CharacterManager& operator=(const CharacterManager&) = delete;

    void Init() {}
    void VerifyFiles() {}
    // Deletes every type's material sets.
    void Reset();
    void Exit();

    // Null for a type outside the table.
    const char* GetCharacterName(unsigned type) const;
    const char* GetCharacterModel(unsigned type) const;
    // Type 0: the mesh of the current outfit.
    const char* GetCharacterMesh(unsigned type) const;
    String& GetComboBoxString(bool unused) { return unused ? comboBoxStringUnused : comboBoxString; }
    // The first type whose mesh and model file names (folders and case aside)
    // match; -1 for none.
    int FindMatchingCharacter(const char* meshFile, const char* modelFile) const;

    // The rules below take type 0 as the current outfit.
    void ConfigurePropAttributes(int type, BaseAttributes& attributes) const;
    bool NeedsSeparateAlphaRendering(int type) const;
    float HeadBoneZOffsetRotation(unsigned type) const;
    const char* GetHeadBoneName(unsigned type) const;
    const char* GetHandBoneName(unsigned type) const;
    // A new delegate renaming the type's textures, or null; the caller deletes it.
    TextureLookUpDelegate* GetTextureLookUpDelegate(unsigned type);
    void TextureLookUpFarmer1V3(String& textureName);
    void TextureLookUpFarmer1V4(String& textureName);

    // A new model of the type dressed in its meshes (the caller owns it); null
    // outside the table or when the model file gives none.
    GrannyModel* CreateModel(unsigned type);
    // Gives the model the type's meshes, with the type's shared material sets.
    void CreateMeshes(unsigned type, GrannyModel* model);

    // A ghost enemy's or type 18's two bone effects for the element (the
    // caller owns them); both null for every other type.
    void CreateEnemyParticleEffects(unsigned type, GameElement* element, EnemyParticleEffect*& normal,
                                    EnemyParticleEffect*& sensing);

    static bool IsPlayerCharacter(int type);
    static bool NeedsEyeBlink(int type) { return IsPlayerCharacter(type); }
    static bool NeedsShadows(int type);
    static bool IsGhostEnemy(int type);

    // The material sets of a type, one per mesh binding; empty until its first model.
    const std::vector<GrannyMaterialSet*>& GetMaterialSets(int type) const;

    // The current player outfit, written by the player at each level start.
    CharacterType playerCharacter = CHARACTER_DRAVIN;

private:
    // Type 0 becomes the current outfit.
    unsigned Resolve(unsigned type) const;

    std::vector<GrannyMaterialSet*> characterMaterialSets[NUM_CHARACTERS];
    String comboBoxString;
    String comboBoxStringUnused;
};
