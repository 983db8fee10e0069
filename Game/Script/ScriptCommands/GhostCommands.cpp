/*
 * Script commands that act on ghost entities and on the shield effect, each finishing or failing
 * within a single Execute. The ghost and enemy commands resolve their target through
 * OwnerOrElement and check its kind, in Validate and again in Execute, so a target missing at run
 * time ends the command without effect. The shield command instead resolves its position through
 * GetSingleElement and reports COMMAND_FAILED when the element, player or camera it needs is
 * absent. The field count given to PassInPlaceEditing has to agree with the fields GetItemString
 * writes.
 */
#include "Game/Script/ScriptCommands/GhostCommands.h"

#include "Game/Enemy/Shield.h"
#include "Game/Player/Player.h"
#include "Game/Script/ScriptGhostTarget.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Sphere.h"

// Registration runs during static initialisation, so nothing has to call it. The string is the
// same one GetClassName returns and Serialize uses for its section, and the three should change
// together.
static FactoryRegister<ScriptCommand, CommandControlGhostEntity>
    registerCommandControlGhostEntity("CommandControlGhostEntity");
static FactoryRegister<ScriptCommand, CommandRestoreEnemySymbols>
    registerCommandRestoreEnemySymbols("CommandRestoreEnemySymbols");
static FactoryRegister<ScriptCommand, CommandShowShield> registerCommandShowShield("CommandShowShield");

namespace
{
// Indexed by the Action value, so the order has to follow that enum: 2 gives Send Message.
const char* const GHOST_ACTION_LABELS[] = {"disable sensing", "enable sensing", "Send Message",
                                           "Set Health under symbol visible threshold"};
const char* const SHIELD_DIRECTION_LABELS[] = {"Player", "Active Camera"};

// The owner for TYPE_THISGAMEELEMENT, else the one element the parameter
// resolves to; null for kinds that name none or many.
GameElement* OwnerOrElement(const ScriptParameter& target)
{
    switch (ScriptCommand::GetKind(target))
    {
    case ScriptParameter::TYPE_THISGAMEELEMENT:
        return ScriptCommand::GetExecutingElement();
    case ScriptParameter::TYPE_GAMEELEMENT:
        return target.GetGameElement();
    default:
        return nullptr;
    }
}
} // namespace

// ---- CommandControlGhostEntity

CommandControlGhostEntity::CommandControlGhostEntity()
{
    action.SetInt(ACTION_DISABLE_SENSING, ScriptParameter::TYPE_ENUMERATION);
    ghostEntity.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    message.SetString("");
}

void CommandControlGhostEntity::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandControlGhostEntity", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("ghostEntity", &ghostEntity);
    serializer->Update("message", &message);
    serializer->SectionEnd();
}

String CommandControlGhostEntity::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " Control ghostentity ";
    text += ScriptItemText::Field(ghostEntity, ScriptItemText::TYPE_TOOLTIP);
    text += ", action: ";
    text += ScriptItemText::ChoiceField(GHOST_ACTION_LABELS, action.GetInt());
    if (action.GetInt() == ACTION_SEND_MESSAGE)
    {
        text += ": ";
        text += ScriptItemText::Field(message);
    }
    return text;
}

bool CommandControlGhostEntity::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // The message field is written only for ACTION_SEND_MESSAGE, so the count is 3 there and 2
    // otherwise, for target and action.
    return PassInPlaceEditing(fieldIndex, onlyAsk, action.GetInt() == ACTION_SEND_MESSAGE ? 3 : 2);
}

GhostEntity* CommandControlGhostEntity::GetTarget() const
{
    return GetScriptGhostEntity(OwnerOrElement(ghostEntity));
}

String CommandControlGhostEntity::Validate(const Script*, int&) const
{
    if (GetTarget() == nullptr)
        return String("Cl1|not a ghostEntity selected");
    // Only the send action reads message, so a bad message left over from another choice is not
    // reported. CL3 is its place in the item text, after target and action.
    if (action.GetInt() == ACTION_SEND_MESSAGE)
        return ScriptItemText::Check(message, "CL3|");
    return String();
}

ScriptCommand::CommandResult CommandControlGhostEntity::Execute()
{
    GhostEntity* target = GetTarget();
    // A target that is gone, or is no ghost entity, counts as finished and not as failed.
    if (target == nullptr)
        return COMMAND_FINISHED;
    switch (action.GetInt())
    {
    case ACTION_DISABLE_SENSING:
        target->symbolsRippable = false;
        break;
    case ACTION_ENABLE_SENSING:
        target->symbolsRippable = true;
        break;
    case ACTION_SEND_MESSAGE:
        target->OnScriptMessage(String(message.GetString()));
        break;
    case ACTION_HEALTH_UNDER_THRESHOLD:
        // Assigns a life just under the threshold instead of taking some away: a threshold of 2
        // gives 1.9 whatever the life was before, and assigning it again gives the same value.
        target->currentLife = target->symbolsVisibleLifeThreshold - 0.1f;
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

// Number and enumeration parameters are told as well as the element one, so this method needs no
// knowledge of which of them refers to an element.
void CommandControlGhostEntity::OnGameElementDeleted(GameElement* element)
{
    action.OnGameElementDeleted(element);
    ghostEntity.OnGameElementDeleted(element);
    message.OnGameElementDeleted(element);
}

// ---- CommandRestoreEnemySymbols

CommandRestoreEnemySymbols::CommandRestoreEnemySymbols()
{
    enemy.SetGameElement(nullptr);
    numSymbols.SetInt(1);
    respawnIfDead.SetBool(false);
}

void CommandRestoreEnemySymbols::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandRestoreEnemySymbols", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("enemy", &enemy);
    serializer->Update("numSymbols", &numSymbols);
    serializer->Update("respawn", &respawnIfDead);
    serializer->SectionEnd();
}

String CommandRestoreEnemySymbols::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " from enemy ";
    text += ScriptItemText::Field(enemy, ScriptItemText::TYPE_TOOLTIP);
    text += ", numSymbols ";
    text += ScriptItemText::Field(numSymbols);
    text += ", respawn if dead ";
    text += ScriptItemText::Field(respawnIfDead);
    return text;
}

bool CommandRestoreEnemySymbols::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 3);
}

String CommandRestoreEnemySymbols::Validate(const Script*, int&) const
{
    // The cast yields null both for a missing element and for one that is no Enemy, so one test
    // covers both.
    if (dynamic_cast<Enemy*>(OwnerOrElement(enemy)) == nullptr)
        return String("CL1|only enemies allowed");
    return ScriptItemText::Check(enemy, "CL1|");
}

ScriptCommand::CommandResult CommandRestoreEnemySymbols::Execute()
{
    auto* target = dynamic_cast<Enemy*>(OwnerOrElement(enemy));
    if (target == nullptr)
        return COMMAND_FINISHED;
    // The unresolved bit is masked off before comparing, so an int parameter that carries it still
    // takes the int path. An int 1 becomes 1.0f; a parameter of another type is read with
    // GetFloat.
    const bool isInt = (static_cast<int>(numSymbols.GetType()) & ~ScriptParameter::TYPE_UNRESOLVED_BIT) ==
                       ScriptParameter::TYPE_INT;
    target->RestoreHealth(isInt ? static_cast<float>(numSymbols.GetInt()) : numSymbols.GetFloat());
    // Runs after RestoreHealth, so the life is given back before the respawn is asked for.
    if (respawnIfDead.GetBool())
        target->Respawn(true);
    return COMMAND_FINISHED;
}

void CommandRestoreEnemySymbols::OnGameElementDeleted(GameElement* element)
{
    enemy.OnGameElementDeleted(element);
    numSymbols.OnGameElementDeleted(element);
    respawnIfDead.OnGameElementDeleted(element);
}

// ---- CommandShowShield

CommandShowShield::CommandShowShield()
{
    positionElement.SetGameElement(nullptr);
    direction.SetInt(DIRECTION_PLAYER, ScriptParameter::TYPE_ENUMERATION);
    scale.SetFloat(1.0f);
    impactTime.SetFloat(0.5f);
    offsetX.SetFloat(0.0f);
    offsetY.SetFloat(0.0f);
    offsetZ.SetFloat(0.0f);
}

void CommandShowShield::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandShowShield", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Pos", &positionElement);
    serializer->Update("Dir", &direction);
    serializer->Update("Scale", &scale);
    serializer->Update("Time", &impactTime);
    serializer->Update("OX", &offsetX);
    serializer->Update("OY", &offsetY);
    serializer->Update("OZ", &offsetZ);
    serializer->SectionEnd();
}

String CommandShowShield::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Show shield at ";
    text += ScriptItemText::Field(positionElement, ScriptItemText::TYPE_TOOLTIP);
    text += ", calc direction from ";
    text += ScriptItemText::ChoiceField(SHIELD_DIRECTION_LABELS, direction.GetInt());
    text += ", scale sphere with ";
    text += ScriptItemText::Field(scale);
    text += ". ImpactTime: ";
    text += ScriptItemText::Field(impactTime);
    text += " sec";
    text += ". Offset X: ";
    text += ScriptItemText::Field(offsetX);
    text += ". Offset Y: ";
    text += ScriptItemText::Field(offsetY);
    text += ". Offset Z: ";
    text += ScriptItemText::Field(offsetZ);
    return text;
}

bool CommandShowShield::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 7);
}

String CommandShowShield::Validate(const Script*, int&) const
{
    // The element check comes first and its text is returned alone; direction is looked at only
    // once the position passes.
    String check = ScriptItemText::Check(positionElement, "CL1|positionElement not available");
    if (!check.IsEmpty())
        return check;
    return ScriptItemText::Check(direction, "CL2|");
}

ScriptCommand::CommandResult CommandShowShield::Execute()
{
    GameElement* element = GetSingleElement(positionElement);
    if (element == nullptr)
        return COMMAND_FAILED;
    // The bounding sphere's centre is relative to the element, so it is turned by the element's
    // rotation and added to its position to get a world point.
    const Vector3 centre =
        element->GetPosition() + element->GetRotation() * element->GetBoundingSphere().position;
    // Offsets are added after the rotation, so they run along the world axes and do not turn with
    // the element.
    const Vector3 point = centre + Vector3(offsetX.GetFloat(), offsetY.GetFloat(), offsetZ.GetFloat());

    Vector3 viewer;
    if (direction.GetInt() == DIRECTION_PLAYER)
    {
        if (Player::singletonPointer == nullptr)
            return COMMAND_FAILED;
        viewer = Player::singletonPointer->GetPosition();
    }
    else
    {
        const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
        if (camera == nullptr)
            return COMMAND_FAILED;
        viewer = camera->position;
    }
    // Points from the viewer to the shield point. The test that follows is on the squared length,
    // so its 0.0001 stands for a distance of 0.01; normalising a vector of length zero would have
    // no usable result.
    Vector3 towards = point - viewer;
    // At the viewer there is no direction to face: take the z axis.
    if (towards.SquaredLength() > 0.0001f)
        towards.Normalize();
    else
        towards = Vector3::Z_AXIS;
    const float size = scale.GetFloat();
    // Pulls the impact back from the point towards the viewer by the scale, which is also its size
    // on the three axes. With the viewer at the origin, the point at (0, 0, 10) and scale 2,
    // towards is (0, 0, 1) and the impact sits at (0, 0, 8).
    Shield::Instance().AddImpact(point - towards * size, towards, Vector3(size, size, size),
                                 impactTime.GetFloat(), Color::WHITE);
    return COMMAND_FINISHED;
}

void CommandShowShield::OnGameElementDeleted(GameElement* element)
{
    positionElement.OnGameElementDeleted(element);
    direction.OnGameElementDeleted(element);
    scale.OnGameElementDeleted(element);
    impactTime.OnGameElementDeleted(element);
    offsetX.OnGameElementDeleted(element);
    offsetY.OnGameElementDeleted(element);
    offsetZ.OnGameElementDeleted(element);
}
