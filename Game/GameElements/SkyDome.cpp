/*
 * Draws the sky as up to three textured meshes centred on the camera. Reading the settings drops
 * the old meshes and builds new ones from the named file, and each update adds to the turn of the
 * layers. Render sets up the projection, the view and the shared render states once, asks the
 * sensing effect whether it takes over the sky, and then draws the layers from outer to inner.
 * That answer is kept in a member which the layer drawing reads, so it has to be settled before
 * the first layer is drawn.
 */
#include "Game/GameElements/SkyDome.h"

#include "Game/Assets/AssetManager.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/Color.h"

#include <string>
#include <vector>

namespace
{
using R = RenderStates;

// The camera's projection is built left-handed; the sky's follows it.
constexpr bool SKY_LEFT_HANDED = true;

// An unset layer name matches no mesh, not even one with an empty name. Case is ignored, so
// "Clouds" in the settings finds "clouds" in the file.
bool NameMatches(const String& layerName, const GrannyMeshTemplate* meshTemplate)
{
    const char* name = meshTemplate->GetName();
    return !layerName.IsEmpty() && name != nullptr && layerName.CompareNoCase(name) == 0;
}
} // namespace

SkyDome::~SkyDome()
{
    Destroy();
}

void SkyDome::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("SkyDome", name);
    serializer->Hint("FileName", "granny");
    serializer->Update("FileName", filename);
    serializer->Update("Outer mesh", outerMeshName);
    serializer->Update("Middle mesh", middleMeshName);
    serializer->Update("Inner mesh", innerMeshName);
    serializer->Update("Translation", &translation);
    serializer->Update("Rotation", &beginningRotation);
    serializer->Update("Rotation speed", &rotationSpeed);
    serializer->Update("Scaling", &scaling);
    serializer->Update("Fog Outer SkyDome", &fogOuterSkydome);
    serializer->Update("Fog Middle SkyDome", &fogMiddleSkydome);
    serializer->Update("Fog Inner SkyDome", &fogInnerSkydome);
    serializer->Update("Near Clip Plane", &nearClip);
    serializer->Update("Far Clip Plane", &farClip);
    serializer->SectionEnd();
    // Create fills only mesh pointers that are null, so without Destroy first the meshes of the
    // previous settings would stay. The accumulated rotation is not part of the section and
    // carries on across a read.
    if (serializer->IsReading())
    {
        Destroy();
        Create();
    }
}

void SkyDome::Update(float deltaTime)
{
    // A layer with speed 0.01 has turned 0.1 radians after 10 seconds, on top of its starting yaw.
    rotation += rotationSpeed * deltaTime;
}

Mesh* SkyDome::LayerMesh(Layer layer) const
{
    switch (layer)
    {
    case LAYER_OUTER:
        return outerSkydome;
    case LAYER_MIDDLE:
        return middleSkydome;
    case LAYER_INNER:
        return innerSkydome;
    default:
        return nullptr;
    }
}

float SkyDome::GetLayerYaw(Layer layer) const
{
    // The layer number doubles as the component index: 0 for outer, 1 for middle, 2 for inner.
    // LAYER_COUNT itself is turned away, since it would index past the third component.
    if (layer < LAYER_OUTER || layer >= LAYER_COUNT)
        return 0.0f;
    const int i = static_cast<int>(layer);
    return beginningRotation[i] + rotation[i];
}

void SkyDome::Create()
{
    if (filename.IsEmpty())
        return;
    BeginAllocGroup(ALLOCGROUP_SKYDOME);
    const String dataPath = Granny::Instance().GetDataPath(filename.c_str(), nullptr);
    const String texturePaths = AssetManager::Instance().BuildTexturePaths(filename.c_str(), nullptr);
    // The temporary heap hint covers the scene and the file load only. It is popped before the
    // result is checked, so both outcomes leave the hint stack balanced and the layer meshes are
    // created outside it.
    PushHint(HEAPHINT_MEM1_TEMP);
    auto* scene = new GrannyScene();
    GrannyFile* file = scene->Load(dataPath.c_str(), texturePaths.c_str(), GrannyScene::LOADFLAG_DEFAULT);
    PopHint();
    if (file == nullptr)
        Warning("SkyDome: the dome file %s cannot be loaded\n", filename.c_str());
    else
    {
        std::vector<GrannyMeshTemplate*> templates;
        scene->GetMeshTemplates(file, templates);
        // Two layers may name one mesh: each gets a mesh of its own.
        struct Slot
        {
            Mesh** mesh;
            const String* name;
        };
        const Slot slots[] = {{&middleSkydome, &middleMeshName},
                              {&innerSkydome, &innerMeshName},
                              {&outerSkydome, &outerMeshName}};
        // The first template that matches fills a slot, and later ones of the same name are passed
        // over because the pointer is no longer null. With middle "Clouds" and inner "clouds", one
        // template yields two separate meshes, so Destroy can delete each pointer on its own.
        for (GrannyMeshTemplate* meshTemplate : templates)
            for (const Slot& slot : slots)
                if (*slot.mesh == nullptr && NameMatches(*slot.name, meshTemplate))
                    *slot.mesh = meshTemplate->CreateMesh(true, true, true, nullptr);
    }
    // Runs after a failed load too. The template pointers come from this scene and are not used
    // beyond this point.
    delete scene;
    EndAllocGroup();
    // Which layers the level's settings gave the sky.
    const auto built = [](const Mesh* mesh, const String& name) {
        // "none" stands both for a layer without a name and for a name that found no mesh, and
        // after a failed load for each layer that has no mesh.
        return mesh != nullptr ? std::string(name.c_str()) : std::string("none");
    };
    RunAccount::Instance().Note(("sky dome " + std::string(filename.c_str()) + ": outer " +
                                 built(outerSkydome, outerMeshName) + ", middle " +
                                 built(middleSkydome, middleMeshName) + ", inner " +
                                 built(innerSkydome, innerMeshName))
                                    .c_str());
}

void SkyDome::Destroy()
{
    // Deleting null does nothing and the pointers are cleared afterwards, so a second call is
    // harmless, as when the destructor follows OnLevelExit.
    delete outerSkydome;
    delete middleSkydome;
    delete innerSkydome;
    outerSkydome = nullptr;
    middleSkydome = nullptr;
    innerSkydome = nullptr;
}

void SkyDome::OnLevelExit()
{
    // Translation, rotations, scaling, fog flags and clip planes are left as they are; only the
    // meshes and names go.
    Destroy();
    filename.Free();
    outerMeshName.Free();
    middleMeshName.Free();
    innerMeshName.Free();
}

void SkyDome::Render()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);

    // Pushed even when the projection stays unchanged, so that the pop at the end always has its
    // partner. The replacement keeps the camera's field of view and aspect but cuts the dome at
    // nearClip and farClip instead of the camera's own planes.
    graphics.PushMatrix(MATRIXSTACK_PROJECTION);
    // A camera without a perspective leaves the projection as it is.
    if (camera != nullptr && camera->GetFov() > 0.0f && camera->GetAspect() > 0.0f)
    {
        Matrix4 projection;
        projection.BuildPerspective(camera->GetFov(), camera->GetAspect(), nearClip, farClip, SKY_LEFT_HANDED);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
    }
    graphics.PushMatrix(MATRIXSTACK_WORLD);

    RenderStatesBuffer states;
    // With depth test and writes off, drawing order alone decides which layer covers which. Stage
    // 0 passes on the texture's colour and alpha by themselves, and stage 1 is switched off.
    states.Set(R::ZWRITE, 0);
    states.Set(R::ZTEST, 0);
    states.Set(R::ALPHA_TEST, 0);
    states.Set(R::LIGHTING, 0);
    states.Set(R::CULLING, 0);
    states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
    states.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
    states.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);

    // In the sensing view the sky takes the view's colour and no fog, over
    // each layer's own fog flag.
    RenderStatesBuffer sensing;
    Color skyColor = Color::WHITE;
    sensingSky = VisualFxSensing::Instance().HandleSkydomeFog(skyColor, &sensing);
    if (sensingSky)
    {
        // These go over the stage 0 setup above: the texture colour is now multiplied by the
        // constant. A texel of 0.5 under a sky colour of 0.4 comes out as 0.2. The first argument
        // is still the texture.
        sensing.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
        sensing.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
        sensing.Set(R::COMBINER_CONSTANT, skyColor, 0);
    }

    // The dome turns with the camera but never moves away from it.
    graphics.PushMatrix(MATRIXSTACK_VIEW);
    // Only the translation is cleared and the camera's rotation stays, so the layers' translation
    // setting acts as an offset from the camera.
    Matrix4 view = graphics.GetMatrix(MATRIXSTACK_VIEW);
    view.SetTranslation(0.0f, 0.0f, 0.0f);
    graphics.SetMatrix(view, MATRIXSTACK_VIEW);

    RenderLayer(LAYER_OUTER);
    RenderLayer(LAYER_MIDDLE);
    RenderLayer(LAYER_INNER);

    // Undone in reverse order, because the sensing states were laid over those in the first
    // buffer.
    sensing.Reset();
    graphics.PopMatrix(MATRIXSTACK_VIEW);
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.PopMatrix(MATRIXSTACK_PROJECTION);
    states.Reset();
}

void SkyDome::RenderLayer(Layer layer)
{
    Mesh* mesh = LayerMesh(layer);
    if (mesh == nullptr)
        return;
    const bool fog[LAYER_COUNT] = {fogOuterSkydome, fogMiddleSkydome, fogInnerSkydome};
    GraphicsManager& graphics = GraphicsManager::Instance();
    Matrix4 rotationY;
    rotationY.BuildRotationY(GetLayerYaw(layer));
    // Scale first, then the turn, then the offset, so the layer spins about its own axis instead
    // of circling the camera.
    const Matrix4 world = Matrix4::CreateScale(scaling) * rotationY * Matrix4::CreateTranslation(translation);
    graphics.SetMatrix(world, MATRIXSTACK_WORLD);
    RenderStatesBuffer layerStates;
    // A layer with its fog flag set gets fog 1 in the normal view and 0 in the sensing view. The
    // outer layer is drawn opaque as the backdrop, which is why it has to come first.
    layerStates.Set(R::FOG, fog[layer] && !sensingSky ? 1 : 0);
    layerStates.Set(R::ALPHA_BLENDING, layer == LAYER_OUTER ? 0 : 1);
    graphics.ApplyMatrices();
    mesh->Render(nullptr);
    layerStates.Reset();
}
