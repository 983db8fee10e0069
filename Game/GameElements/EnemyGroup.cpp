#include "Game/GameElements/EnemyGroup.h"

#include "Game/Enemy/Enemy.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

#include <cstdio>

static FactoryRegister<GameElement, EnemyGroup> registerEnemyGroup("EnemyGroup");

EnemyGroup::~EnemyGroup()
{
    StopListening();
}

void EnemyGroup::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Enemy Group", name);
    Vector3 position = GetPosition();
    serializer->Update("Position", &position);
    serializer->Section("Group Radii", "Unknown");
    serializer->Update("max Distance", &maxDistance);
    serializer->Update("awareness Distance", &awarenessDistance);
    serializer->SectionEnd();
    serializer->Section("Enemies", "Unknown");
    for (int i = 0; i < MAX_MEMBERS; ++i)
    {
        char key[24];
        std::snprintf(key, sizeof(key), "Enemy %d", i + 1);
        serializer->Update(key, gameElementPointers[i]);
    }
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    SetPosition(position);
    isInitialized = false;
}

void EnemyGroup::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyGroup", name);
    serializer->SectionEnd();
    isInitialized = false;
}

void EnemyGroup::AssignMembers(bool clearUnnamed)
{
    for (int i = 0; i < MAX_MEMBERS; ++i)
    {
        const GameElementPointer& pointer = gameElementPointers[i];
        pointer.ResolveGameElements();
        Enemy* enemy = pointer.GetCount() > 0 ? dynamic_cast<Enemy*>(pointer.GetGameElement(0)) : nullptr;
        if (enemy == nullptr)
        {
            if (clearUnnamed)
                enemies[i] = nullptr;
            continue;
        }
        enemies[i] = enemy;
        enemy->SetRadii(maxDistance, awarenessDistance);
        enemy->SetCenterPosition(GetPosition());
        enemy->isInGroup = true;
    }
    UpdateListening();
}

void EnemyGroup::Init()
{
    AssignMembers(false);
    isInitialized = true;
}

void EnemyGroup::Reset()
{
    GameElement::Reset();
    AssignMembers(true);
    isGroupActive = false;
    isInitialized = false;
}

void EnemyGroup::Update(float)
{
    if (!isInitialized)
        Init();
    bool anyAware = false;
    for (Enemy*& member : enemies)
    {
        if (member == nullptr)
            continue;
        const bool aware = member->IsAwareOfPlayer();
        anyAware = anyAware || aware;
        if (isGroupActive && !aware && !member->IsAlive())
            member = nullptr;
    }
    isGroupActive = anyAware;
    UpdateListening();
}

void EnemyGroup::OnGameElementDeleted(GameElement* element)
{
    for (Enemy*& member : enemies)
        if (member != nullptr && static_cast<GameElement*>(member) == element)
            member = nullptr;
    UpdateListening();
}

void EnemyGroup::UpdateListening()
{
    bool holdsMembers = false;
    for (const Enemy* member : enemies)
        holdsMembers = holdsMembers || member != nullptr;
    if (holdsMembers && !IsListening())
        StartListening();
    else if (!holdsMembers && IsListening())
        StopListening();
}
