#pragma once
// A text panel of the HUD: a background, a body text (plain, or paged and
// typed out character by character), a title, an instruction text or a
// cycle of instruction images, and optionally a turning model. Its
// rectangles are in an 800 x 600 layout space.

#include "Game/HUD/HudItem.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

#include <vector>

class GrannyModel;
class PropAttributes;

class HudLegend : public HudItem
{
public:
    static constexpr float LAYOUT_WIDTH = 800.0f;
    static constexpr float LAYOUT_HEIGHT = 600.0f;
    // The A-button prompt a paged panel keeps up: more pages, the last page.
    static constexpr int NEXT_PAGE_TEXT = 1200;
    static constexpr int LAST_PAGE_TEXT = 1220;

    HudLegend() = default;
    ~HudLegend() override;

    const char* GetClassName() const override { return "HudLegend"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render(MenuRectStack* stack) override;
    void Update(float deltaTime) override;
    void SetText(const char* text) override;
    void OnLevelExit() override;

    void Init();
    void SetPosition(const Vector2&) {}
    void SetTextRectangle(const FRect& rect) { textRect = rect; }
    void SetInstructionImageRectangle(const FRect& rect) { instructionRectangle = rect; }
    void SetInstructionChangeTime(float seconds) { instructionChangeTime = seconds; }
    // No reference taken.
    void AddInstructionImage(Texture* texture) { instructionTextures.push_back(texture); }
    const char* GetText() const { return legendText.c_str(); }
    // Where one of the panel's 800 x 600 layout rectangles lands on the frame
    // buffer, in pixels, as the HUD draws it (for the run account).
    FRect ScreenRectOf(const FRect& layoutRect) const;
    void ResetPages();
    // False when the last page is already shown.
    bool NextPage();
    void SetModel(const char* name);
    void FreeModel();
    void SetBackgroundTexture(Texture* texture);

    bool isInitialized = false;
    String legendText;
    String titleText;
    String instructionText;
    int instructionTextId = 0;
    Texture* backgroundTexture = nullptr;
    FRect backgroundRect{0.0f, 0.0f, 800.0f, 600.0f};
    FRect textRect{0.0f, 0.0f, 800.0f, 600.0f};
    FRect titleRect;
    bool centerText = true;
    bool blockAlignBottom = false;
    bool useInstructionImages = false;
    FRect instructionRectangle{300.0f, 400.0f, 100.0f, 100.0f};
    std::vector<Texture*> instructionTextures;
    float instructionChangeTime = 0.5f;
    float instructionChangeTimer = 0.0f;
    int currentInstructionImage = 0;
    float scaleFactor = 1.0f;
    bool displayTextPaged = false;
    bool isLastPageDisplayed = false;
    bool wholePageDisplayed = false;
    bool renderInstructionTextInImageRect = false;
    int currentPage = -1;
    int maxCharactersToDisplay = -1; // all
    GrannyModel* model = nullptr;
    PropAttributes* propAttributes = nullptr;
    Color irradianceColor = Color::WHITE;
    Quaternion modelRotation = Quaternion::IDENTITY;
    Vector3 modelOffset = Vector3::ZERO;
    Vector3 modelScale = Vector3(1.0f, 1.0f, 1.0f);
    FRect modelArea;
    float yRotationSpeed = 0.0f;
    float rot = 0.0f;
    float maxDiagonal = 0.0f;
    Vector3 offsetPosition = Vector3::ZERO;

private:
    void RenderModel(MenuRectStack* stack);
};
