// The player-state conditions and the player, ghost and enemy commands come
// from script text and keep state in the flash: any text read into any of
// them, its save data read too, then asked or run against the player, an
// enemy-less owner and a rippable element, must neither fault nor touch an
// element of the wrong class.
#include "Game/GameElements/RippableElement.h"
#include "Game/Player/Player.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommand.h"
#include "Game/Script/ScriptCondition.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace
{

// Makes one script condition or command per input and runs it against two elements. Byte 0 picks
// the kind, even for a condition and odd for a command, byte 1 picks the name, and the rest is the
// text ReadText feeds in. A condition reads that text as its section and again as save data, then
// it and a copy are asked for an answer. A command reads it once and is executed with each element
// active in turn.
const char* const CONDITIONS[] = {"ConditionHealth",         "ConditionGhostLife",
                                  "ConditionOxygenbottle",   "ConditionPlayerDistance",
                                  "ConditionPlayerStanding", "ConditionInventoryItem",
                                  "ConditionButtonPressed",  "ConditionButtonPressedTime"};
const char* const COMMANDS[] = {
    "CommandHealPlayer",         "CommandInflictDamage",          "CommandControlOxygenBottle",
    "CommandControlRecorder",    "CommandControlEyeBlink",        "CommandEnableSensing",
    "CommandSenseMode",          "CommandPlayerSetRemoteControl", "CommandSetInventoryItem",
    "CommandControlGhostEntity", "CommandRestoreEnemySymbols",    "CommandShowShield"};

class FuzzOwner : public GameElement
{
public:
    FuzzOwner() { SetName("Owner"); }
    void Render() override {}
    void Update(float) override {}
};

// Every call opens the bytes afresh, so a second read of the same object starts at the first byte
// again and not where the last one stopped.
void ReadText(Object& object, std::vector<unsigned char>& bytes, bool saveData)
{
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    if (saveData)
        object.SerializeSaveData(&reader, "Script");
    else
        reader.Update("Script", &object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two selector bytes have to be there before data + 2 is formed; a size of exactly 2 is
    // allowed and gives an empty text.
    if (size < 2 || size > 1 << 16)
        return 0;
    static Player* player = Player::CreatePlayer();
    (void)player;
    FuzzOwner owner;
    RippableElement statue;
    statue.SetName("Statue");
    const float statueLife = statue.currentLife;
    std::vector<unsigned char> bytes(data + 2, data + size);
    const GameEvent update(GameEvent::TYPE_UPDATE);
    if ((data[0] & 1) == 0)
    {
        // The modulo keeps any byte inside the table: with 8 names, a value of 10 picks index 2,
        // "ConditionOxygenbottle".
        std::unique_ptr<ScriptCondition> condition(GenericFactory<ScriptCondition>::Instance()->Create(
            CONDITIONS[data[1] % std::size(CONDITIONS)], false));
        if (condition == nullptr)
            std::abort();
        ReadText(*condition, bytes, false);
        ReadText(*condition, bytes, true);
        for (GameElement* element : {static_cast<GameElement*>(&owner), static_cast<GameElement*>(&statue)})
            (void)condition->IsFulfilled(update, element);
        std::unique_ptr<ScriptCondition> copy(condition->Copy());
        (void)copy->IsFulfilled(update, &owner);
        return 0;
    }
    std::unique_ptr<ScriptCommand> command(
        GenericFactory<ScriptCommand>::Instance()->Create(COMMANDS[data[1] % std::size(COMMANDS)], false));
    if (command == nullptr)
        std::abort();
    ReadText(*command, bytes, false);
    for (GameElement* element : {static_cast<GameElement*>(&owner), static_cast<GameElement*>(&statue)})
    {
        // The element is made active only around Execute. The pop has to match the push, or a
        // pointer to a local element would stay behind after this input returns.
        Script::PushActive(nullptr, element);
        (void)command->Execute();
        Script::PopActive();
    }
    // Enemy commands never reach a rippable element.
    if (command->GetClassName() == std::string_view("CommandRestoreEnemySymbols") &&
        statue.currentLife != statueLife)
        std::abort();
    // The player is static and outlives the input, so damage done by a command would otherwise
    // carry over and make the next result depend on the inputs before it.
    player->currentLife = player->currentMaximumLife;
    player->isAlive = true;
    return 0;
}
