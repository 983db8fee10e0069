#pragma once
// Short lines of text in a fixed window of the screen: lines a script keeps
// alive by asking every frame, and one-shot lines with a duration and a
// fade-out, in the info or the warning style. Each line has a slot, and
// each slot a fixed line of the window.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"

#include <vector>

class Texture;

class GameTextElement
{
public:
    enum GameTextType
    {
        TYPE_NONE = 0,
        TYPE_ONE_SHOT = 1,
        TYPE_CALL_EVERYFRAME = 2,
        TYPE_ONE_SHOT_ABOVE_ALL = 3,
        TYPE_CALL_EVERYFRAME_ABOVE_ALL = 4,
    };
    // A keep-alive line lives this long after its last request.
    static constexpr float KEEP_ALIVE_TIME = 0.25f;

    virtual ~GameTextElement() = default;

    void Set(GameTextType newType, const String& newText, float newDuration, float newFadeOut, Color newColor);
    void SetTexture(Texture* icon) { texture = icon; }
    void Update(float deltaTime);
    void Render2d(const FRect& lineRect, float offsetX, float offsetY, bool aboveAll) const;
    bool EqualsText(const char* other) const;
    void Refresh();
    bool IsFree() const { return type == TYPE_NONE; }
    // 1 until the fade-out of a one-shot line begins.
    float GetAlpha() const;
    // The text with its colour markup, as drawn.
    String GetMarkedUpText() const;

    Texture* texture = nullptr;
    GameTextType type = TYPE_NONE;
    String text;
    float duration = 0.0f;
    float fadeOutTime = 0.0f;
    float timeSinceRefresh = 0.0f;
    Color color = Color::WHITE;
    float currentTime = 0.0f;
};

class GameText : public Singleton<GameText>, public Object
{
public:
    enum GameTextType
    {
        GAMETEXT_INFO = 0,
        GAMETEXT_WARNING = 1,
    };
    // Never more slots than this, however tall the window.
    static constexpr int MAX_SLOTS = 64;

    ~GameText() override;

    const char* GetClassName() const override { return "GameText"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Init(const FRect& area, float lineHeight);
    void Exit();
    void Create();
    void Destroy();
    void Update(float deltaTime);
    void Render() {}
    void Render2d();
    void Render2dAboveAll();
    void Clear();
    void DisplayText(const String& text, GameTextType style, float fadeOut, bool aboveAll);
    void DisplayTextOnce(const String& text, GameTextType style, float duration, float fadeOut, bool aboveAll);
    void DebugRenderGameTextArea();
    // The number of slots the window and line metrics give.
    int SlotCountForWindow() const;

    std::vector<GameTextElement> slots;
    FRect gameTextWindow{50.0f, 400.0f, 600.0f, 300.0f};
    float textOffsetX = 3.0f;
    float textOffsetY = -3.0f;
    float lineHeight = 30.0f;
    float lineSpaceY = 3.0f;
    String infoTextureFilename;
    String warningTextureFilename;
    Texture* infoTexture = nullptr;
    Texture* warningTexture = nullptr;
    Color infoColor = Color::WHITE;
    Color warningColor = Color::RED;
    String gameTextFontName;
    bool debugShowGameTextArea = false;

private:
    void RenderLayer(bool aboveAll);
    GameTextElement* FreeSlot();
    void Fill(GameTextElement& slot, GameTextElement::GameTextType type, const String& text, GameTextType style,
              float duration, float fadeOut);
};
