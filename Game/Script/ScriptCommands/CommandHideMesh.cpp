/*
 * Changes the visibility of one mesh, picked by name, in the model of the target element.
 * FindTarget resolves the element for the editor and for Execute alike, so the meshes on offer
 * come from the element the command would change. The editor methods refill availableMeshes before
 * they use it, while Execute ignores that list and looks the name up in the model itself.
 */
#include "Game/Script/ScriptCommands/CommandHideMesh.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Granny/GrannyMesh.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandHideMesh> registerCommandHideMesh("CommandHideMesh");

CommandHideMesh::CommandHideMesh()
{
    action.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    gameElement.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    meshName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
}

void CommandHideMesh::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandHideMesh", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Action", &action);
    serializer->Update("MeshName", &meshName);
    serializer->Update("GameElement", &gameElement);
    serializer->SectionEnd();
}

GameElement* CommandHideMesh::FindTarget() const
{
    // A this-element parameter is resolved to the executing element at call time; other kinds go
    // through the parameter itself. Callers test the result for null.
    if (GetKind(gameElement) == ScriptParameter::TYPE_THISGAMEELEMENT)
        return GetExecutingElement();
    return gameElement.GetGameElement();
}

bool CommandHideMesh::BuildAvailableMeshStrings() const
{
    // Rebuilt from scratch so that meshes of an earlier target do not linger. Const methods do
    // this too, so a reference into the list must not be kept across calls to them.
    availableMeshes.clear();
    GameElement* target = FindTarget();
    if (GrannyModel* model = target != nullptr ? target->GetModel() : nullptr)
    {
        for (int i = 0; i < model->GetMeshCount(); ++i)
        {
            const GrannyMesh* mesh = model->GetGrannyMesh(i);
            if (mesh != nullptr && mesh->GetMeshTemplate() != nullptr)
                availableMeshes.push_back(String(mesh->GetMeshTemplate()->GetName()));
        }
    }
    if (!availableMeshes.empty())
        return true;
    // The placeholder means the list is not empty even without meshes, so rely on the return value
    // and not on the size.
    availableMeshes.push_back(String("none available"));
    return false;
}

String CommandHideMesh::GetItemString() const
{
    BuildAvailableMeshStrings();
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(action);
    text += " ";
    text += ScriptItemText::Field(meshName);
    text += " in ";
    text += ScriptItemText::Field(gameElement);
    return text;
}

bool CommandHideMesh::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    BuildAvailableMeshStrings();
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 3;
    return false;
}

String CommandHideMesh::Validate(const Script*, int&) const
{
    // The element is checked first: without one the mesh list would come out empty and the message
    // would blame the meshes.
    String result = ScriptItemText::Check(gameElement, "CL3|");
    if (!result.IsEmpty())
        return result;
    if (!BuildAvailableMeshStrings())
        return String("CL2|Game-Element does not have any meshes");
    return ScriptItemText::Check(meshName, "CL2|");
}

ScriptCommand::CommandResult CommandHideMesh::Execute()
{
    GameElement* target = FindTarget();
    GrannyModel* model = target != nullptr ? target->GetModel() : nullptr;
    // A missing element, a missing model or an unknown mesh name is not a failure: the command
    // finishes without changing anything.
    if (model == nullptr)
        return COMMAND_FINISHED;
    const int index = model->FindGrannyMesh(meshName.GetString());
    if (index < 0)
        return COMMAND_FINISHED;
    bool shown = false;
    if (ChooseState(action.GetInt(), model->IsMeshVisible(index), shown))
        model->SetMeshVisible(index, shown);
    return COMMAND_FINISHED;
}

void CommandHideMesh::OnGameElementDeleted(GameElement* element)
{
    gameElement.OnGameElementDeleted(element);
}

ScriptCommand* CommandHideMesh::Copy() const
{
    auto* copy = new CommandHideMesh();
    copy->mIsActive = mIsActive;
    copy->action = action;
    copy->gameElement = gameElement;
    copy->meshName = meshName;
    return copy;
}
