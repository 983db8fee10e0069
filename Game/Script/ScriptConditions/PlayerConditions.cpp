/*
 * Answers script questions about the player, a ghost entity and the controller. IsFulfilled reads
 * the present value and compares it with the threshold or choice held in the parameters. Modes
 * that fire on a change also need the value kept from the previous call, so asking has a side
 * effect and the answer depends on when the condition was last asked. Serialize carries what the
 * script sets, SerializeSaveData the kept value. The helpers at the top hold the steps that the
 * classes share.
 */
#include "Game/Script/ScriptConditions/PlayerConditions.h"

#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptGhostTarget.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

// Each class registers under the string its GetClassName() returns, which is also the section name
// in its Serialize.
static FactoryRegister<ScriptCondition, ConditionHealth> registerConditionHealth("ConditionHealth");
static FactoryRegister<ScriptCondition, ConditionGhostLife> registerConditionGhostLife("ConditionGhostLife");
static FactoryRegister<ScriptCondition, ConditionOxygenbottle>
    registerConditionOxygenbottle("ConditionOxygenbottle");
static FactoryRegister<ScriptCondition, ConditionPlayerDistance>
    registerConditionPlayerDistance("ConditionPlayerDistance");
static FactoryRegister<ScriptCondition, ConditionPlayerStanding>
    registerConditionPlayerStanding("ConditionPlayerStanding");
static FactoryRegister<ScriptCondition, ConditionInventoryItem>
    registerConditionInventoryItem("ConditionInventoryItem");
static FactoryRegister<ScriptCondition, ConditionButtonPressed>
    registerConditionButtonPressed("ConditionButtonPressed");
static FactoryRegister<ScriptCondition, ConditionButtonPressedTime>
    registerConditionButtonPressedTime("ConditionButtonPressedTime");

namespace
{
// Controller actions the buttons are read through.
constexpr int INPUT_ACTION_A = 146;
// The triggered modes have action codes of their own: they read these directly and keep no earlier
// state.
constexpr int INPUT_ACTION_A_TRIGGERED = 152;
constexpr int INPUT_ACTION_SENSING = 87;
constexpr int INPUT_ACTION_MELEE = 91;
constexpr int INPUT_ACTION_FREELOOK = 133;
constexpr int INPUT_ACTION_C = 175;
constexpr int INPUT_ACTION_C_TRIGGERED = 176;
constexpr int INPUT_ACTION_Z = 177;
constexpr int INPUT_ACTION_Z_TRIGGERED = 178;
constexpr int INPUT_ACTION_INVENTORY = 191;
constexpr int BUTTON_CONTROLLER = 0;

// One link's worth of the editor index.
bool PassLinks(int& fieldIndex, int links)
{
    // links has to equal the number of Field() calls in the class's GetItemString. With 2 links an
    // index of 3 becomes 1. The result is false whatever the index.
    fieldIndex -= links;
    return false;
}

// The one running field of a class, saved in a section of the class's name.
void SaveOneField(Serializer* serializer, const char* section, const char* name, const char* key,
                  float* field)
{
    // Update works through the pointer in both directions, so field must point at the condition's
    // own member and not at a temporary copy.
    serializer->Section(section, name);
    serializer->Update(key, field);
    serializer->SectionEnd();
}

// An action counts as pressed at any value but 0; those blocked while
// sensing read as released then.
bool IsActionPressed(int action, bool blockedWhileSensing, const Player& player)
{
    // Checked before the controller is read, so a button that is physically down still answers
    // false.
    if (blockedWhileSensing && player.IsSensing())
        return false;
    return InputController::Instance().ReadInput(action, BUTTON_CONTROLLER) != 0.0f;
}
} // namespace

// ---- ConditionHealth

bool ConditionHealth::Compare(int comparison, float v, float t, float l)
{
    // The crossing modes need the old value on the other side of t, or exactly on it. With t =
    // 0.5, going from 0.6 to 0.4 fires LOWER_THAN_EVENT; staying at 0.4 does not, since l is then
    // below t.
    switch (comparison)
    {
    case LOWER_THAN:
        return v < t;
    case HIGHER_THAN:
        return v > t;
    // Exact float equality: a value that steps past t between two calls is never seen as equal.
    case EQUALS_TO:
        return v == t;
    case LOWER_THAN_EVENT:
        return l >= t && v < t;
    // The starting l of -1 lies below a threshold of 0 or more, so this mode can fire on the very
    // first call, while LOWER_THAN_EVENT cannot.
    case HIGHER_THAN_EVENT:
        return l <= t && v > t;
    default:
        return false;
    }
}

ConditionHealth::ConditionHealth()
{
    healthValue.SetFloat(0.5f);
    healthCondition.SetInt(LOWER_THAN, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionHealth::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionHealth", name);
    serializer->Update("HealthCondition", &healthCondition);
    serializer->Update("HealthValue", &healthValue);
    serializer->SectionEnd();
}

void ConditionHealth::SerializeSaveData(Serializer* serializer, const char* name)
{
    // Without the saved value, a newly built condition would start again from -1, and
    // HIGHER_THAN_EVENT could fire once more for a life that was above the threshold all along.
    SaveOneField(serializer, "ConditionHealth", name, "lastHealthValue", &lastValue);
}

String ConditionHealth::GetItemString() const
{
    String text("Health ");
    text += ScriptItemText::Field(healthCondition);
    text += " ";
    text += ScriptItemText::Field(healthValue);
    return text;
}

bool ConditionHealth::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 2);
}

String ConditionHealth::Validate(const Script*, int&) const
{
    // The 2 is the value's place among the fields in GetItemString, where the comparison comes
    // first.
    return ScriptItemText::Check(healthValue, "CL2|");
}

bool ConditionHealth::IsFulfilled(const GameEvent&, GameElement*)
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    // Compared as stored, without the division by a maximum that GetLifeRatio does, so the
    // threshold has to be in the unit of currentLife.
    const float v = player->currentLife;
    const bool fulfilled = Compare(healthCondition.GetInt(), v, healthValue.GetFloat(), lastValue);
    // Stored in every mode, but only after Compare has used the old value. Stored earlier, v would
    // be compared with itself and neither crossing mode could fire.
    lastValue = v;
    return fulfilled;
}

// ---- ConditionGhostLife

ConditionGhostLife::ConditionGhostLife()
{
    healthValue.SetFloat(0.5f);
    healthCondition.SetInt(ConditionHealth::LOWER_THAN, ScriptParameter::TYPE_ENUMERATION);
    // Until an entity is chosen, GetLifeRatio() reads 1.0.
    ghostEntity.SetGameElement(nullptr);
}

void ConditionGhostLife::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionGhostLife", name);
    serializer->Update("HealthCondition", &healthCondition);
    serializer->Update("HealthValue", &healthValue);
    serializer->Update("GhostEntity", &ghostEntity);
    serializer->SectionEnd();
}

void ConditionGhostLife::SerializeSaveData(Serializer* serializer, const char* name)
{
    SaveOneField(serializer, "ConditionGhostLife", name, "lastHealthValue", &lastValue);
}

String ConditionGhostLife::GetItemString() const
{
    String text("Health ");
    text += ScriptItemText::Field(healthCondition);
    text += " ";
    text += ScriptItemText::Field(healthValue);
    text += " in ";
    text += ScriptItemText::Field(ghostEntity);
    return text;
}

bool ConditionGhostLife::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 3);
}

String ConditionGhostLife::Validate(const Script*, int&) const
{
    // The entity is checked before the value, so when both are wrong the entity is the one
    // reported. It is the third field in GetItemString.
    ghostEntity.ResolveGameElements();
    if (GetScriptGhostEntity(ghostEntity.GetGameElement()) == nullptr)
        return String("CL3|Only GhostEntities allowed");
    return ScriptItemText::Check(healthValue, "CL2|");
}

float ConditionGhostLife::GetLifeRatio() const
{
    ghostEntity.ResolveGameElements();
    const GhostEntity* ghost = GetScriptGhostEntity(ghostEntity.GetGameElement());
    // A maximum of 0 would divide by zero: read as a missing entity.
    if (ghost == nullptr || ghost->maxLife == 0.0f)
        return 1.0f;
    // The threshold is therefore a fraction of full life: 30 of 120 reads as 0.25.
    return ghost->currentLife / ghost->maxLife;
}

bool ConditionGhostLife::IsFulfilled(const GameEvent&, GameElement*)
{
    // A missing entity reads as full life and does not stop the test: with a threshold of 0.5,
    // LOWER_THAN is false and HIGHER_THAN holds. An entity lost at 0.2 makes the value jump to
    // 1.0, which also fires HIGHER_THAN_EVENT.
    const float v = GetLifeRatio();
    const bool fulfilled =
        ConditionHealth::Compare(healthCondition.GetInt(), v, healthValue.GetFloat(), lastValue);
    lastValue = v;
    return fulfilled;
}

// ---- ConditionOxygenbottle

ConditionOxygenbottle::ConditionOxygenbottle()
{
    action.SetInt(LOWER_OR_EQUAL, ScriptParameter::TYPE_ENUMERATION);
    value.SetFloat(0.0f);
}

void ConditionOxygenbottle::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionOxygenbottle", name);
    serializer->Update("action", &action);
    serializer->Update("value", &value);
    serializer->SectionEnd();
}

void ConditionOxygenbottle::SerializeSaveData(Serializer* serializer, const char* name)
{
    // With the value restored, the first check after loading compares against it instead of only
    // taking a new baseline.
    SaveOneField(serializer, "ConditionOxygenbottle", name, "lastOxygenValue", &lastValue);
}

String ConditionOxygenbottle::GetItemString() const
{
    String text("Oxygen percentage ");
    text += ScriptItemText::Field(action);
    text += " value";
    text += ScriptItemText::Field(value);
    return text;
}

bool ConditionOxygenbottle::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 2);
}

String ConditionOxygenbottle::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(action, "CL1|");
}

bool ConditionOxygenbottle::IsFulfilled(const GameEvent&, GameElement*)
{
    const Oxygen& oxygen = Oxygen::Instance();
    // With a spare bottle the supply counts as full.
    const float v = oxygen.GetNumberofBottles() > 1 ? 1.0f : oxygen.currentBottleFillPercentage;
    // A negative value marks the first call after construction or Reset(). That call only takes
    // the baseline and answers false in every mode, even when the supply is already past the
    // threshold.
    if (lastValue < 0.0f)
    {
        lastValue = v;
        return false;
    }
    const float t = value.GetFloat();
    const float l = lastValue;
    // Stored before the switch because every case returns; l keeps the old value for the crossing
    // modes.
    lastValue = v;
    switch (action.GetInt())
    {
    case LOWER_OR_EQUAL:
        return v < t;
    // With t = 0.25, a step from 0.3 to 0.25 fires; the next call has l = 0.25 and does not. Going
    // from two bottles to one can fire it as well, as v drops from 1.0 to the fill of the bottle
    // in use.
    case LOWER_OR_EQUAL_EVENT:
        return l > t && v <= t;
    case HIGHER_OR_EQUAL:
        return v > t;
    case HIGHER_OR_EQUAL_EVENT:
        return l < t && v >= t;
    default:
        return false;
    }
}

// ---- ConditionPlayerDistance

ConditionPlayerDistance::ConditionPlayerDistance()
{
    type.SetInt(INSIDE, ScriptParameter::TYPE_ENUMERATION);
    distance.SetFloat(0.0f);
}

void ConditionPlayerDistance::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionPlayerDistance", name);
    serializer->Update("type", &type);
    serializer->Update("distance", &distance);
    serializer->SectionEnd();
}

void ConditionPlayerDistance::SerializeSaveData(Serializer* serializer, const char* name)
{
    // The square is saved, not the distance, so after loading it compares directly with d2.
    SaveOneField(serializer, "ConditionPlayerDistance", name, "lastSquaredDistance", &lastSquaredDistance);
}

String ConditionPlayerDistance::GetItemString() const
{
    String text("Player ");
    text += ScriptItemText::Field(type);
    text += " distance ";
    text += ScriptItemText::Field(distance);
    return text;
}

bool ConditionPlayerDistance::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 2);
}

String ConditionPlayerDistance::Validate(const Script*, int&) const
{
    // A new condition has distance 0 and is reported here until at least 1 is entered. This check
    // comes first, so a bad distance hides a bad type.
    if (distance.GetFloat() < 1.0f)
        return String("CL2|illegal distance");
    return ScriptItemText::Check(type, "CL1|");
}

bool ConditionPlayerDistance::IsFulfilled(const GameEvent&, GameElement* owner)
{
    const Player* player = Player::singletonPointer;
    // The distance is measured from the owner, so the condition cannot hold without one. The kept
    // square stays as it was.
    if (player == nullptr || owner == nullptr)
        return false;
    // Both sides are squared, which spares the square root. A distance of 5 gives d2 = 25; a
    // player 3 units off along one axis and 4 along another gives s = 25 and counts as inside.
    const float s = (owner->GetPosition() - player->GetPosition()).SquaredLength();
    const float d2 = distance.GetFloat() * distance.GetFloat();
    const float l = lastSquaredDistance;
    lastSquaredDistance = s;
    // Entering needs the last square beyond d2 and the new one at or within it, such as 36 and
    // then 16 with d2 = 25; leaving is the reverse. A negative kept square rules out both.
    const bool entering = l >= 0.0f && l > d2 && s <= d2;
    const bool leaving = l >= 0.0f && l <= d2 && s > d2;
    switch (type.GetInt())
    {
    case INSIDE:
        return s <= d2;
    case OUTSIDE:
        return s > d2;
    case INSIDE_TRIGGERED:
        return entering;
    case OUTSIDE_TRIGGERED:
        return leaving;
    case TRIGGERED:
        return entering || leaving;
    default:
        return false;
    }
}

// ---- ConditionPlayerStanding

ConditionPlayerStanding::ConditionPlayerStanding()
{
    action.SetInt(UNDER, ScriptParameter::TYPE_ENUMERATION);
    seconds.SetFloat(2.0f);
}

void ConditionPlayerStanding::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionPlayerStanding", name);
    serializer->Update("action", &action);
    serializer->Update("seconds", &seconds);
    serializer->SectionEnd();
}

void ConditionPlayerStanding::SerializeSaveData(Serializer* serializer, const char* name)
{
    // Lets a TRIGGERED condition that has fired stay quiet after loading: with timer back at 0 it
    // would fire again for a player whose standing time is already past the limit.
    SaveOneField(serializer, "ConditionPlayerStanding", name, "timer", &timer);
}

String ConditionPlayerStanding::GetItemString() const
{
    String text("Player standing, ");
    text += ScriptItemText::Field(action);
    text += " ";
    text += ScriptItemText::Field(seconds);
    text += " second";
    return text;
}

bool ConditionPlayerStanding::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 2);
}

String ConditionPlayerStanding::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(action, "CL1|");
}

bool ConditionPlayerStanding::IsFulfilled(const GameEvent&, GameElement*)
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    // The player does the timing; this condition only compares the result with its own limit.
    const float v = player->playerStandingTimer;
    const float t = seconds.GetFloat();
    bool fulfilled = false;
    switch (action.GetInt())
    {
    case UNDER:
        fulfilled = v < t;
        break;
    // With t = 2, going from 1.9 to 2.1 fires once, as the next call finds timer at 2.1. Reset()
    // puts timer at 0, so the next call fires again if the player has kept standing.
    case TRIGGERED:
        fulfilled = v >= t && timer < t;
        break;
    case OVER:
        fulfilled = v > t;
        break;
    // An unknown mode leaves here, before timer is updated.
    default:
        return false;
    }
    // Written after the switch, because TRIGGERED compares with the old value.
    timer = v;
    return fulfilled;
}

// ---- ConditionInventoryItem

ConditionInventoryItem::ConditionInventoryItem()
{
    inventoryItem.SetInt(PlayerInventory::ITEM_DEFAULT);
}

void ConditionInventoryItem::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionInventoryItem", name);
    serializer->Update("Item Id", &inventoryItem);
    // Done only when loading, and after Update, once the parameter holds the id from the data.
    if (serializer->IsReading())
        PlayerInventory::CheckItemId(inventoryItem.GetInt(), name);
    serializer->SectionEnd();
}

String ConditionInventoryItem::GetItemString() const
{
    return String("Has Inventory Item ") + ScriptItemText::Field(inventoryItem);
}

bool ConditionInventoryItem::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 1);
}

String ConditionInventoryItem::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(inventoryItem, "CL1|");
}

bool ConditionInventoryItem::IsFulfilled(const GameEvent&, GameElement*)
{
    // Asks the inventory anew at each call, so the condition stops holding as soon as the item is
    // gone.
    return PlayerInventory::Instance().HasItem(inventoryItem.GetInt());
}

// ---- ConditionButtonPressed

ConditionButtonPressed::ConditionButtonPressed()
{
    whichButton.SetInt(A_HELD, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionButtonPressed::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionButtonPressed", name);
    serializer->Update("WhichButton", &whichButton);
    serializer->SectionEnd();
}

String ConditionButtonPressed::GetItemString() const
{
    return String("Button ") + ScriptItemText::Field(whichButton);
}

bool ConditionButtonPressed::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 1);
}

String ConditionButtonPressed::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(whichButton, "CL1|");
}

bool ConditionButtonPressed::IsFulfilled(const GameEvent&, GameElement* owner)
{
    const Player* player = Player::singletonPointer;
    // A disabled owner or a dead player silences every button. wasPressed is left as it is, so a
    // release that happens meanwhile is reported by the first call that gets past this check, if
    // the button is still up.
    if (owner == nullptr || !owner->IsEnabled() || player == nullptr || !player->isAlive)
        return false;
    const int button = whichButton.GetInt();
    const bool sensing = player->IsSensing();
    switch (button)
    {
    case SENSING_HELD:
    case SENSING_TRIGGERED:
    case SENSING_RELEASED:
    {
        // Sensing is taken from the player's state, not from the controller. Compared with the
        // last call, false then true fires SENSING_TRIGGERED, and true then false fires
        // SENSING_RELEASED.
        const bool before = wasPressed;
        wasPressed = sensing;
        if (button == SENSING_HELD)
            return sensing;
        return button == SENSING_TRIGGERED ? sensing && !before : before && !sensing;
    }
    case A_RELEASED:
    case Z_RELEASED:
    case C_RELEASED:
    {
        const bool isA = button == A_RELEASED;
        const int action = isA ? INPUT_ACTION_A : (button == Z_RELEASED ? INPUT_ACTION_Z : INPUT_ACTION_C);
        // Read unblocked: starting to sense while A is held counts as letting go.
        const bool pressed = InputController::Instance().ReadInput(action, BUTTON_CONTROLLER) != 0.0f;
        // Only A is blocked by sensing; Z and C are read the same either way.
        const bool blocked = isA && sensing;
        // A latch in two steps: a call that sees the button down arms it, and the first later call
        // that sees it up, or sees A blocked, answers true and disarms it. Down, down, up, up
        // gives false, false, true, false.
        if (wasPressed)
        {
            if (!pressed || blocked)
            {
                wasPressed = false;
                return true;
            }
            return false;
        }
        // Sensing keeps the latch from arming for A. If A is still down when sensing ends, the
        // latch arms again and letting go fires a second time.
        if (pressed && !blocked)
            wasPressed = true;
        return false;
    }
    // From here on the controller's present value decides, and wasPressed is neither read nor set.
    case A_HELD:
        return IsActionPressed(INPUT_ACTION_A, true, *player);
    case A_TRIGGERED:
        return IsActionPressed(INPUT_ACTION_A_TRIGGERED, true, *player);
    case Z_HELD:
        return IsActionPressed(INPUT_ACTION_Z, false, *player);
    case Z_TRIGGERED:
        return IsActionPressed(INPUT_ACTION_Z_TRIGGERED, false, *player);
    case C_HELD:
        return IsActionPressed(INPUT_ACTION_C, false, *player);
    case C_TRIGGERED:
        return IsActionPressed(INPUT_ACTION_C_TRIGGERED, false, *player);
    case MELEE_RELEASED:
        return IsActionPressed(INPUT_ACTION_MELEE, false, *player);
    case INVENTORY_TRIGGERED:
        return IsActionPressed(INPUT_ACTION_INVENTORY, false, *player);
    case FREELOOK_TRIGGERED:
        return IsActionPressed(INPUT_ACTION_FREELOOK, false, *player);
    // Any other choice reads A without the sensing block that A_HELD applies.
    default:
        return IsActionPressed(INPUT_ACTION_A, false, *player);
    }
}

// ---- ConditionButtonPressedTime

ConditionButtonPressedTime::ConditionButtonPressedTime()
{
    whichButton.SetInt(A_HELD, ScriptParameter::TYPE_ENUMERATION);
    time.SetFloat(0.0f);
}

// timer is left out of the list, so its default of 0 applies and the copy does not inherit a hold
// in progress. As the list is written by hand, a field added to the class is copied only if it is
// named here.
ConditionButtonPressedTime::ConditionButtonPressedTime(const ConditionButtonPressedTime& other)
    : ScriptCondition(other), whichButton(other.whichButton), time(other.time)
{
}

void ConditionButtonPressedTime::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionButtonPressedTime", name);
    serializer->Update("WhichButton", &whichButton);
    serializer->Update("Time", &time);
    serializer->SectionEnd();
}

String ConditionButtonPressedTime::GetItemString() const
{
    String text("Button ");
    text += ScriptItemText::Field(whichButton);
    text += ", time ";
    text += ScriptItemText::Field(time);
    return text;
}

bool ConditionButtonPressedTime::StartInPlaceEditing(int& fieldIndex, bool)
{
    return PassLinks(fieldIndex, 2);
}

String ConditionButtonPressedTime::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(whichButton, "CL1|");
}

bool ConditionButtonPressedTime::IsFulfilled(const GameEvent&, GameElement*)
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    const int button = whichButton.GetInt();
    const bool sensingButton = button == SENSING_HELD || button == SENSING_HELD_ONCE;
    // Sensing is read from the controller here, whereas ConditionButtonPressed asks the player. A
    // does not count while the player is sensing.
    const bool pressed = sensingButton ? IsActionPressed(INPUT_ACTION_SENSING, false, *player)
                                       : IsActionPressed(INPUT_ACTION_A, true, *player);
    if (!pressed)
    {
        // A break restarts the hold from zero, so short presses never add up. For A, starting to
        // sense is such a break.
        timer = 0.0f;
        return false;
    }
    const float before = timer;
    const float t = time.GetFloat();
    // The hold grows at each call that sees the button down, so asking twice within one script
    // step would count that step twice.
    timer += Script::mElapsedTime;
    // Fires on the one call that carries the timer past the time. With t = 1.0 and steps of 0.4
    // the timer reads 0.4, 0.8, 1.2, 1.6: only the third call is true, since the fourth has before
    // = 1.2. The button must be let go before it can fire again.
    if (button == A_HELD_ONCE || button == SENSING_HELD_ONCE)
        return timer > t && before <= t;
    // Stays true for the rest of the hold. The time itself is not enough: the timer has to exceed
    // it.
    return timer > t;
}
