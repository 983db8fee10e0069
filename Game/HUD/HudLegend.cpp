/*
 * Runs and draws a HUD text panel with optional title, images and turning model. Setters fill in
 * the content, Update advances the image cycle and the model's angle, and Render draws background,
 * texts, image and model in that order. Paging is a loop between the two: Render learns from the
 * text drawing whether the last page is showing, and NextPage and the button prompt in Update read
 * that flag afterwards. A hidden panel loses its body text, model and page position at each
 * Update, so it must be visible by then to keep them.
 */
#include "Game/HUD/HudLegend.h"

#include "Game/HUD/Hud.h"
#include "Game/Text/GameText.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Menu/Items/MenuModel.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"

#include <algorithm>

namespace
{
constexpr float LEGEND_MODEL_DIAGONAL_FACTOR = 1.2f;

// The screen rectangle of a layout rectangle: its corners through the stack.
FRect LegendScreenRect(MenuRectStack* stack, const FRect& converted)
{
    Vector2 corners[4];
    stack->Transform(converted, corners);
    // Corners 0 and 2 serve as opposite corners, so a rotation on the stack would not survive in
    // the result.
    return FRect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
}
} // namespace

// The instruction textures are left alone because AddInstructionImage takes no reference to them.
HudLegend::~HudLegend()
{
    FreeModel();
    ReleaseHudTexture(backgroundTexture);
}

void HudLegend::Init()
{
    legendText = String();
    isVisible = false;
    isInitialized = true;
}

// Null clears the text. The page position stays as it was, so a new paged text needs ResetPages as
// well.
void HudLegend::SetText(const char* text)
{
    legendText = text != nullptr ? String(text) : String();
}

void HudLegend::ResetPages()
{
    isLastPageDisplayed = false;
    wholePageDisplayed = false;
    currentPage = 0;
}

// Relies on the flag set by the latest paged Render. The new page starts with wholePageDisplayed
// false, so it is not taken as fully shown.
bool HudLegend::NextPage()
{
    if (isLastPageDisplayed)
        return false;
    ++currentPage;
    wholePageDisplayed = false;
    return true;
}

// Both pointers are nulled because this runs repeatedly, on each Update of a hidden panel among
// others; deleting null is harmless.
void HudLegend::FreeModel()
{
    delete model;
    model = nullptr;
    delete propAttributes;
    propAttributes = nullptr;
}

// Replaces the current model. If the name is null or empty, or loading fails, the panel is left
// without a model and the earlier offsetPosition and maxDiagonal remain.
void HudLegend::SetModel(const char* name)
{
    FreeModel();
    AssetLoader* loader = AssetLoader::Get();
    if (name != nullptr && name[0] != '\0' && loader != nullptr)
        model = loader->CreateGrannyModel(name, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    if (model == nullptr)
    {
        Error("Model for Pickup Item Text is not there (it's NULL)\n");
        return;
    }
    propAttributes = new PropAttributes();
    PropAttributes::ConfigureLitProps(*propAttributes, true);
    model->ComputeBoundingSphere();
    AABB box;
    // The first mesh sets the box and later ones extend it; starting from a default box could pull
    // in space that no mesh occupies.
    bool first = true;
    for (int i = 0; i < model->GetMeshCount(); ++i)
        if (Mesh* mesh = model->GetMesh(i))
        {
            mesh->ComputeBoundingVolumes();
            if (first)
                box = mesh->GetAABoundingBox();
            else
                box.AddAABB(mesh->GetAABoundingBox());
            first = false;
        }
    if (!first)
    {
        // Corners (-1, 0, -1) and (1, 2, 1) give the centre (0, 1, 0), sides of 2 and a
        // maxDiagonal of 2.4.
        offsetPosition = (box.minVertex + box.maxVertex) * 0.5f;
        const Vector3 extent = box.GetDimension();
        maxDiagonal = LEGEND_MODEL_DIAGONAL_FACTOR * std::max({extent.x, extent.y, extent.z});
    }
}

// Adds no reference of its own, yet releases the texture later, so the caller hands its reference
// over. Null removes the background. Without the early return, the same texture would be released
// and then kept.
void HudLegend::SetBackgroundTexture(Texture* texture)
{
    if (texture != nullptr && texture == backgroundTexture)
    {
        Warning("Same Texture passed to HudLegend twice!\n");
        return;
    }
    ReleaseHudTexture(backgroundTexture);
    backgroundTexture = texture;
}

void HudLegend::OnLevelExit()
{
    legendText = String();
    titleText = String();
    FreeModel();
}

void HudLegend::Update(float deltaTime)
{
    HudItem::Update(deltaTime);
    if (!isVisible)
    {
        FreeModel();
        legendText = String();
        ResetPages();
        return;
    }
    // Asked for again on each visible frame; the choice of text uses the flag from the previous
    // Render.
    if (displayTextPaged)
        Hud::Instance().DisplayAButton(
            TextManager::Instance().GetText(isLastPageDisplayed ? LAST_PAGE_TEXT : NEXT_PAGE_TEXT, 0), 0.0f,
            false);
    if (model != nullptr)
        rot += deltaTime;
    if (useInstructionImages && instructionTextures.size() > 1)
    {
        instructionChangeTimer += deltaTime;
        if (instructionChangeTimer > instructionChangeTime)
        {
            // The timer restarts at zero, so overshoot is dropped and a long frame moves one image
            // at most: with a change time of 0.5, a frame of 1.7 seconds still advances by one.
            instructionChangeTimer = 0.0f;
            currentInstructionImage =
                (currentInstructionImage + 1) % static_cast<int>(instructionTextures.size());
        }
    }
}

void HudLegend::Render(MenuRectStack* stack)
{
    if (!isVisible)
        return;
    // The panel's rectangles are laid out on 800 x 600 over the HUD's area.
    Align2d::ReferenceScreenScope layout(LAYOUT_WIDTH, LAYOUT_HEIGHT, Align2d::currentSize.x,
                                         Align2d::currentSize.y);
    if (backgroundTexture != nullptr)
        DrawRect(stack, backgroundRect, backgroundTexture, Color(1.0f, 1.0f, 1.0f, itemAlpha));

    TextDisplay& text = TextDisplay::Instance();
    text.PushStyle();
    // The alignments are fields of TextDisplay and not of fontStyle, so they are saved by hand and
    // restored before PopStyle; otherwise later text could inherit this panel's alignment.
    const TextDisplay::Alignment savedHorizontal = text.horizontalAlignment;
    const TextDisplay::Alignment savedVertical = text.verticalBlockAlignment;
    text.SetFont("normal");
    text.horizontalAlignment = centerText ? TextDisplay::CENTER : TextDisplay::LEFT;
    text.verticalBlockAlignment = blockAlignBottom ? TextDisplay::BOTTOM : TextDisplay::TOP;
    Color color = GameText::Instance().infoColor;
    color.alpha = itemAlpha;
    text.fontStyle.textColor[0] = color;
    text.fontStyle.textColor[1] = color;
    text.fontStyle.hasGradient = false;
    // A 1 x 1 rectangle sent through the layout conversion yields the scale itself: if it comes
    // out 1.6 wide, a scaleFactor of 0.5 gives a scaleX of 0.8.
    const FRect unit = Align2d::ConvertRect(FRect(0.0f, 0.0f, 1.0f, 1.0f), alignment);
    text.fontStyle.scaleX = unit.width * scaleFactor;
    text.fontStyle.scaleY = unit.height * scaleFactor;

    const FRect body = LegendScreenRect(stack, Align2d::ConvertRect(textRect, alignment));
    // A new panel's currentPage is -1, which is drawn as page 0.
    if (displayTextPaged)
        isLastPageDisplayed = text.Draw(legendText.c_str(), body, std::max(currentPage, 0), maxCharactersToDisplay,
                                        wholePageDisplayed);
    else
        text.Draw(legendText.c_str(), body);
    if (!titleText.IsEmpty())
        text.Draw(titleText.c_str(), LegendScreenRect(stack, Align2d::ConvertRect(titleRect, alignment)));
    if (renderInstructionTextInImageRect && !instructionText.IsEmpty())
        text.Draw(instructionText.c_str(),
                  LegendScreenRect(stack, Align2d::ConvertRect(instructionRectangle, alignment)));
    text.horizontalAlignment = savedHorizontal;
    text.verticalBlockAlignment = savedVertical;
    text.PopStyle();

    if (useInstructionImages && !instructionTextures.empty())
    {
        // The modulo keeps the index valid even if the list has shrunk since Update last moved it.
        const size_t index = static_cast<size_t>(currentInstructionImage) % instructionTextures.size();
        DrawRect(stack, instructionRectangle, instructionTextures[index], Color(1.0f, 1.0f, 1.0f, itemAlpha));
    }
    if (model != nullptr)
        RenderModel(stack);
}

FRect HudLegend::ScreenRectOf(const FRect& layoutRect) const
{
    // Sets the reference size to its present value so that leaving the function restores it,
    // whatever PushLayout does to it. The inner scope then repeats the layout Render uses.
    Align2d::ReferenceScreenScope saved(Align2d::referenceSize.x, Align2d::referenceSize.y, Align2d::currentSize.x,
                                        Align2d::currentSize.y);
    MenuRectStack stack;
    Hud::PushLayout(stack);
    Align2d::ReferenceScreenScope layout(LAYOUT_WIDTH, LAYOUT_HEIGHT, Align2d::currentSize.x, Align2d::currentSize.y);
    return LegendScreenRect(&stack, Align2d::ConvertRect(layoutRect, alignment));
}

void HudLegend::RenderModel(MenuRectStack* stack)
{
    // The spin is about the Y axis. Quaternion products depend on order, so swapping the factors
    // below would change how spin and modelRotation combine.
    const Quaternion turn(Vector3(0.0f, 1.0f, 0.0f), rot);
    MenuModel::RenderModel(stack, Align2d::ConvertRect(modelArea, alignment), model, nullptr, nullptr,
                           propAttributes, modelOffset, modelRotation * turn, modelScale, irradianceColor);
}

void HudLegend::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HudLegend", name);
    serializer->Update("Backdrop Rect", &backgroundRect);
    serializer->Update("Text Rect", &textRect);
    serializer->Update("Info Texture Rect", &instructionRectangle);
    serializer->Update("Model Area", &modelArea);
    serializer->Update("Title Text Rect", &titleRect);
    serializer->Update("Center Text", &centerText);
    serializer->Update("Block Align Bottom", &blockAlignBottom);
    serializer->Update("InstructionTextId", &instructionTextId);
    serializer->SectionEnd();
    // The text itself is not stored: on reading it is looked up from its id, and id 0 means no
    // instruction text.
    if (serializer->IsReading())
        instructionText = instructionTextId != 0 ? String(TextManager::Instance().GetText(instructionTextId, 0))
                                                 : String();
    HudItem::Serialize(serializer, name);
}
