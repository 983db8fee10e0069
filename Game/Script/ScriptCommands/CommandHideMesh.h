#pragma once
// Shows, hides or toggles one named mesh of an element's model.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

#include <vector>

class CommandHideMesh : public ScriptCommand
{
public:
    CommandHideMesh();

    const char* GetClassName() const override { return "CommandHideMesh"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Show/Hide Granny-Mesh"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    // Never asked: Execute does not wait.
    bool IsFinished() override { return false; }
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    // Refills the editor's mesh list; false when the target has no mesh
    // ("none available" is then the list).
    bool BuildAvailableMeshStrings() const;

    ScriptParameter action;
    ScriptParameter gameElement;
    ScriptParameter meshName;
    // The editor's choice list for meshName.
    mutable std::vector<String> availableMeshes;

private:
    GameElement* FindTarget() const;
};
