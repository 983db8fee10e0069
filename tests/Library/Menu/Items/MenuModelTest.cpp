// The model item on the software pipe: a stick model of bounding radius
// about 2 fitted to its rectangle, the depth clear under it, fading, the
// rocking, and who owns the models.
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Math.h"
#include "Library/Menu/Items/MenuModel.h"
#include "Library/Menu/MenuTraversalState.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MenuModelTests
{

using namespace pixels;

// A red stick 4 high along y (radius about 2) and one of no size at all.
const char* const FIGURES = R"(
skeleton Stick
bone root at 0 0 0
material Red colour 1 0 0
model stick file stick
box root -0.1 -2 -0.1 0.1 2 0.1 material Red
model speck file speck
box root 0.5 0.5 0.5 0.5 0.5 0.5 material Red
)";

// A model without meshes whose end the test sees.
class CountedModel : public GrannyModel
{
public:
    // The counter is held by reference and written in the destructor, so it must outlive the
    // model.
    explicit CountedModel(int& gone_) : gone(gone_) {}
    ~CountedModel() override { ++gone; }
    int& gone;
};

// Loads the disc's figures by file name; "counted" gives a counted model.
class FigureLoader : public AssetLoader
{
public:
    // The name "counted" never reaches the disc. Any other name is loaded through Granny and the
    // first model template in the file is instantiated; a file that does not load, or one without
    // templates, gives null. The new model belongs to whoever asked for it.
    GrannyModel* CreateGrannyModel(const char* name, const char*, unsigned flags) override
    {
        asked.emplace_back(name);
        if (std::string(name) == "counted")
            return new CountedModel(deleted);
        GrannyFile* file = Granny::Instance().Load(name, nullptr, flags);
        if (file == nullptr)
            return nullptr;
        std::vector<GrannyModelTemplate*> templates;
        Granny::Instance().GetModelTemplates(file, templates);
        return templates.empty() ? nullptr : templates[0]->InstantiateModel();
    }
    GrannyAnimation* LoadGrannyAnimation(const char*, GrannyModel*, bool) override { return nullptr; }

    std::vector<std::string> asked;
    int deleted = 0;
};

class MenuModelTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        AnimationText figures;
        std::vector<std::string> errors;
        ASSERT_TRUE(ParseAnimationText(FIGURES, "figures.txt", figures, errors)) << errors.front();
        for (const AnimationText::File& file : figures.files)
            disc.Put("Data/Common/" + file.name, file.content);
        savedLoader = AssetLoader::Get();
        // The loader is a member of the fixture, so TearDown has to put the saved one back before
        // this object goes.
        AssetLoader::Set(&loader);
        savedHovering = MenuModel::readHoveringConfig;
        // With no hovering function set, a model stands still unless a test installs its own.
        MenuModel::readHoveringConfig = nullptr;
        savedTime = TimeInfo::Instance().systemTotalTime;
        GXHostFillEfb(BLACK, 0xFFFFFF);
        // Throws away what was recorded during the set-up, so that a test counts its own
        // primitives only.
        GXHostTakePrimitives();
    }
    void TearDown() override
    {
        // The item goes first, while the loader and the Granny files are still there: its models
        // were instantiated from templates in those files, and a counted model writes to the
        // loader's counter as it is deleted.
        item.reset();
        // The attributes' lit technique is made on first use.
        Technique::DestroyAllTechniques();
        TimeInfo::Instance().systemTotalTime = savedTime;
        MenuModel::readHoveringConfig = savedHovering;
        AssetLoader::Set(savedLoader);
        Granny::Instance().UnloadAll();
        PixelFixture::TearDown();
    }

    // The rectangle on the frame buffer, as the item places it.
    FRect ScreenRect() const
    {
        // The stack is empty, so the corners come out as RECT's own and only the ratio correction
        // moves them. Corner 0 is the top left and corner 2 the bottom right, which is enough for
        // a rectangle that is not turned.
        MenuRectStack stack;
        Vector2 corners[4];
        stack.Transform(RECT, corners);
        Align2d::CorrectRatio(corners, 4);
        return FRect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
    }
    void Draw(float alpha = 1.0f)
    {
        // A drawing walk with no time passing; the alpha reaches the item as the tint on the
        // colour stack.
        MenuTraversalState state(0.0f, false);
        state.PushColor(Color(1.0f, 1.0f, 1.0f, alpha), false);
        item->DoRender(&state);
    }
    // Rows and columns holding drawn (non-black) pixels: first and last.
    struct Extent
    {
        int top = -1, bottom = -1, left = -1, right = -1;
    };
    static Extent Drawn()
    {
        // Rows are scanned from the top, so the first hit fixes the top and the last one the
        // bottom, while the columns need a minimum and a maximum. All four stay -1 when nothing
        // was drawn.
        Extent e;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
            {
                if (Near(Pixel(x, y), BLACK, 0))
                    continue;
                if (e.top < 0)
                    e.top = y;
                e.bottom = y;
                e.left = e.left < 0 ? x : std::min(e.left, x);
                e.right = std::max(e.right, x);
            }
        return e;
    }

    // The stick drawn from the top of the rectangle to its bottom: its
    // sphere's radius is 2.005, so its 4 fill all but 0.25 %.
    Extent ExpectFillsTheHeight() const
    {
        // The radius is half the box's diagonal: the root of 0.1² + 2² + 0.1² is 2.005. A height
        // of 4 in a sphere 4.01 across leaves about 0.6 of 240 units uncovered, well inside the
        // tolerance of 2.
        const FRect screen = ScreenRect();
        const Extent e = Drawn();
        EXPECT_GE(e.top, 0) << "the stick is drawn";
        EXPECT_NEAR(e.top, screen.y, 2.0f);
        // The bottom is the last row drawn, so its lower edge is one further.
        EXPECT_NEAR(e.bottom + 1, screen.y + screen.height, 2.0f);
        return e;
    }

    static constexpr FRect RECT = FRect(200.0f, 100.0f, 240.0f, 240.0f);
    AnimationDisc disc;
    FigureLoader loader;
    AssetLoader* savedLoader = nullptr;
    void (*savedHovering)(float&, float&, float&, float&) = nullptr;
    float savedTime = 0.0f;
    std::unique_ptr<MenuModel> item = []
    {
        auto made = std::make_unique<MenuModel>();
        made->alignedRect = MenuRect(RECT, 0.0f);
        return made;
    }();
};

TEST_F(MenuModelTest, ARadiusOfTwoFillsTheRectanglesScreenHeight)
{
    item->SetModel("<CP>/stick.gr2");
    ASSERT_NE(item->GetModel(), nullptr);
    // 4 is the stick's height, which makes 4.8. The box's diagonal of 4.01 would give 4.812 and
    // miss the tolerance.
    EXPECT_NEAR(item->maxDiagonal, 1.2f * 4.0f, 1e-4f);
    Draw();
    const FRect screen = ScreenRect();
    const Extent e = ExpectFillsTheHeight();
    // Both columns are inclusive: columns 10 to 19 cover 10 to 20, and their centre is 15.
    EXPECT_NEAR((e.left + e.right + 1) * 0.5f, screen.x + screen.width * 0.5f, 1.5f) << "centred";
    EXPECT_LT(e.right - e.left, screen.width / 10.0f) << "upright and thin";

    // A quarter turn about z lays it across the rectangle.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    // The fit goes by the sphere, which a turn does not change, and RECT is square, so the stick
    // now spans the width as it spanned the height. The refill before it removes the upright
    // stick, which would otherwise count as drawn.
    item->baseRotation = Quaternion(Vector3::Z_AXIS, Math::PI / 2.0f);
    Draw();
    const Extent across = Drawn();
    EXPECT_NEAR(across.left, screen.x, 2.0f);
    EXPECT_NEAR(across.right + 1, screen.x + screen.width, 2.0f);
}

TEST_F(MenuModelTest, ACallersPreloadedModelIsMeasuredAndFittedAsALoadedOne)
{
    std::unique_ptr<GrannyModel> preloaded(loader.CreateGrannyModel("<CP>/stick.gr2", nullptr, 0));
    ASSERT_NE(preloaded, nullptr);
    item->SetFirstModel(preloaded.get());
    EXPECT_NEAR(item->maxDiagonal, 1.2f * 4.0f, 1e-4f);
    // The box lies evenly about the origin, so no shift is needed to centre it.
    EXPECT_NEAR(item->offsetPosition.Length(), 0.0f, 1e-4f);
    Draw();
    ExpectFillsTheHeight();
    // The local pointer deletes the model at the end of this body, before TearDown resets the
    // item, so the item must let go of it first.
    item->SetFirstModel(nullptr);
}

TEST_F(MenuModelTest, AnUntexturedModelShowsItsVerticesColour)
{
    item->SetModel("<CP>/stick.gr2");
    ASSERT_NE(item->GetModel(), nullptr);
    Draw();
    const Extent e = Drawn();
    ASSERT_GE(e.top, 0) << "the stick is drawn";
    const GXColor middle = Pixel((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    EXPECT_TRUE(Near(middle, GXColor{255, 0, 0, 255}, 8)) << Describe(middle);
}

TEST_F(MenuModelTest, WithoutAmplitudesTheModelStandsStillInItsBaseRotation)
{
    item->SetModel("<CP>/stick.gr2");
    item->baseRotation = Quaternion(Vector3::Z_AXIS, Math::PI / 4.0f);
    // The hook is a plain function pointer and its lambda can capture nothing; a static is how the
    // test changes the amplitude between frames.
    static float amplitude = 0.0f;
    MenuModel::readHoveringConfig = [](float& xs, float& xa, float& ys, float& ya)
    {
        xs = 2.0f;
        ys = 1.6f;
        xa = ya = amplitude;
    };
    const auto frameAt = [&](float seconds)
    {
        GXHostFillEfb(BLACK, 0xFFFFFF);
        // The clock is set by hand, so two frames differ only through the time and the amplitude
        // given here.
        TimeInfo::Instance().systemTotalTime = seconds;
        Draw();
        return Frame();
    };
    const std::vector<GXColor> still = frameAt(0.0f);
    const auto same = [](const std::vector<GXColor>& a, const std::vector<GXColor>& b)
    {
        // Compared without tolerance: one differing pixel is enough. Both frames come from the
        // same buffer and have the same size.
        for (size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i], 0))
                return false;
        return true;
    };
    EXPECT_TRUE(same(still, frameAt(0.7f)));
    amplitude = 0.3f;
    EXPECT_FALSE(same(still, frameAt(0.7f))) << "rocked by the amplitudes";
    EXPECT_TRUE(same(still, frameAt(0.0f))) << "sin 0: in the base rotation";
}

TEST_F(MenuModelTest, AFadedOutMenuDrawsNothing)
{
    item->SetModel("<CP>/stick.gr2");
    Draw(0.0f);
    // At alpha 0 even the depth clear is left out, so the list is empty. At 0.01 both the
    // primitives and some pixel that is not exactly black must be there.
    EXPECT_TRUE(GXHostTakePrimitives().empty());
    EXPECT_LT(Drawn().top, 0);
    Draw(0.01f);
    EXPECT_FALSE(GXHostTakePrimitives().empty());
    EXPECT_GE(Drawn().top, 0);
}

TEST_F(MenuModelTest, AModelThatDoesNotLoadStillClearsTheDepth)
{
    // Depth starts at 0 everywhere, so a pixel the clear reached can be told from one it did not.
    GXHostFillEfb(BLACK, 0);
    item->SetModel("<CP>/missing.gr2");
    EXPECT_EQ(item->GetModel(), nullptr);
    Draw();
    const FRect screen = ScreenRect();
    const int x = static_cast<int>(screen.x + screen.width * 0.5f);
    const int y = static_cast<int>(screen.y + screen.height * 0.5f);
    EXPECT_GT(Depth(x, y), 0xFFFF00u) << "cleared to the far end";
    EXPECT_EQ(Depth(x, static_cast<int>(screen.y) - 3), 0u) << "only inside the rectangle";
    EXPECT_LT(Drawn().top, 0) << "no colour written";

    // A second model without a first is not drawn either.
    loader.deleted = 0;
    item->SetSecondModel(loader.CreateGrannyModel("<CP>/stick.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT));
    ASSERT_NE(item->GetSecondModel(), nullptr);
    GrannyModel* second = item->GetSecondModel();
    Draw();
    EXPECT_LT(Drawn().top, 0);
    // The item does not own a second model given to it, so the test takes it back before deleting
    // it.
    item->SetSecondModel(nullptr);
    delete second;
}

TEST_F(MenuModelTest, AModelOfNoSizeIsNotDrawn)
{
    item->SetModel("<CP>/speck.gr2");
    ASSERT_NE(item->GetModel(), nullptr);
    // The speck's box has equal corners and so a radius of 0, for which no scale could fill the
    // rectangle.
    Draw();
    // The depth clear is the only primitive.
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u);
    EXPECT_LT(Drawn().top, 0);
}

TEST_F(MenuModelTest, CallersModelsStayTheCallersLoadedOnesGoWithTheItem)
{
    int callersGone = 0;
    CountedModel* callers = new CountedModel(callersGone);
    item->SetFirstModel(callers);
    EXPECT_EQ(item->GetModel(), callers);
    item->ClearFirstModel();
    EXPECT_EQ(item->GetModel(), nullptr);
    EXPECT_EQ(callersGone, 0) << "the caller's model lives on";
    item->SetSecondModel(callers);
    // The second slot still holds the caller's pointer after this; the counter then shows that
    // neither unloading nor the item's end deleted it.
    item->UnloadAssets();
    EXPECT_EQ(item->GetSecondModel(), callers) << "unloading keeps a caller's second model";
    item.reset();
    EXPECT_EQ(callersGone, 0);
    delete callers;

    item = std::make_unique<MenuModel>();
    item->SetModel("counted");
    EXPECT_EQ(loader.deleted, 0);
    item->ClearFirstModel();
    EXPECT_EQ(loader.deleted, 1) << "a model the item loaded is deleted";
    item->SetModel("counted");
    // Setting the name loads nothing yet. LoadAssets then replaces the first model, which deletes
    // the old one and makes the count 2, and loads the second. The two now held bring it to 4 when
    // the item goes.
    item->secondModelName = "counted";
    item->LoadAssets();
    EXPECT_EQ(loader.deleted, 2) << "the one loaded before gives way";
    item.reset();
    EXPECT_EQ(loader.deleted, 4) << "both loaded ones go with the item";
}

} // namespace MenuModelTests
