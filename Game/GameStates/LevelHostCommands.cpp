/*
 * Script commands are collected in one list and carried out in a batch once the level can show
 * their effect. The queueing calls copy their arguments into `pending`; Update hands that list to
 * Run, in queue order, and Run pushes a camera, moves the sound listener or handles a shot. A shot
 * gathers the state of the level, the active camera and many singletons into lines of text for the
 * run account, then passes its name to the registered picture request. The helpers in the unnamed
 * namespace supply the look-at point, the technique list and the screen rectangles for those
 * lines.
 */
#include "Game/GameStates/LevelHostCommands.h"

#include "Game/Camera/MovingReferenceController.h"
#include "Game/Camera/SensingCameraController.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/GameElements/BoneEffects.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/GameElements/MirrorDravin.h"
#include "Game/GameSettings.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/GameElements/PickItem.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector4.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Copies the name into the command, so the caller's string need not outlive the call. A null name
// is stored as an empty one.
void LevelHostCommands::Queue(Kind kind, const char* name, int listener)
{
    Command command;
    command.kind = kind;
    // At most 63 characters are copied into the 64 byte array. `Command` starts with a zeroed
    // name, so the last byte stays zero and the text is terminated even when a longer name is cut.
    std::strncpy(command.name, name != nullptr ? name : "", NAME_SIZE - 1);
    command.listener = listener;
    pending.push_back(command);
}

void LevelHostCommands::QueueCamera(const char* name)
{
    Queue(Kind::Camera, name, 0);
}

void LevelHostCommands::QueueListener(int type)
{
    Queue(Kind::Listener, nullptr, type);
}

void LevelHostCommands::QueueShot(const char* name)
{
    Queue(Kind::Shot, name, 0);
}

// The null test comes first because the next two read the level. Update relies on it too: it
// dereferences the level once this has returned true.
bool LevelHostCommands::IsReady(const Level* level)
{
    return level != nullptr && level->IsStartSectorLoadingFinished() && !level->IsSectorLoadPending() &&
           !LoadingScreen::Instance().IsActive();
}

void LevelHostCommands::Update(const Level* level)
{
    // While the level is not ready the list is left untouched, so the commands wait for a later
    // call in their old order.
    if (pending.empty() || !IsReady(level))
        return;
    // Run may not queue more, but take the list first all the same.
    std::vector<Command> ready;
    // The swap leaves `pending` empty before the first command runs. A command queued from within
    // Run would then wait for the next Update instead of growing the vector under the loop.
    ready.swap(pending);
    for (const Command& command : ready)
        Run(command, *level);
}

void LevelHostCommands::Run(const Command& command, const Level& level)
{
    switch (command.kind)
    {
    case Kind::Camera:
        RunCamera(command.name);
        break;
    case Kind::Listener:
        // Listener type 0 selects the active camera; any other number selects the player.
        SoundListenerController::Instance().SetListener(
            command.listener == 0 ? SoundListenerController::LISTENER_ACTIVE_CAMERA
                                  : SoundListenerController::LISTENER_PLAYER,
            nullptr);
        break;
    case Kind::Shot:
        RunShot(command.name, level);
        break;
    }
}

void LevelHostCommands::RunCamera(const char* name)
{
    // The name serves twice: as the id that finds the camera and, through that camera, its
    // element, and as the id that is pushed.
    CameraManager& cameras = CameraManager::Instance();
    const String id(name);
    CameraElement* element = CameraElement::GetCameraElement(cameras.GetCamera(id));
    // The element supplies the importance for the push, so without one the command is reported and
    // dropped, and the camera stack stays as it was.
    if (element == nullptr)
    {
        Error("Input script: the level has no camera element '%s'\n", name);
        return;
    }
    element->SetActive(true);
    cameras.PushCameraAndSetActive(id, false, 0.0f, element->importance, 360.0f);
}

namespace
{

// The point the camera looks at: the player cameras know theirs, any other
// camera answers the point one unit ahead of its eye.
Vector3 LookAtPointOf(const Camera& camera)
{
    // A camera without a view controller gives null here. Both casts then give null as well, and
    // the function falls through to the point ahead of the eye.
    CameraController* view = camera.GetViewController();
    if (auto* follow = dynamic_cast<MovingReferenceController*>(view))
        return follow->GetCurrentLookAtPoint();
    if (const auto* sensing = dynamic_cast<const SensingCameraController*>(view))
        return sensing->currentLookAtPoint;
    return camera.position + camera.direction;
}

// The names of the techniques the render queue drew, in name order.
std::string TechniquesDrawn()
{
    // The names are sorted so that the text does not depend on the order in which the queue holds
    // the techniques. Techniques without a name are left out.
    std::vector<std::string> names;
    for (const Technique* technique : RenderQueue::Instance().techniquesDrawn)
        if (const char* name = Technique::GetName(technique))
            names.emplace_back(name);
    std::sort(names.begin(), names.end());
    std::string list;
    // Each name brings its own leading space, and " none" has one as well, so the caller appends
    // the result straight after its colon.
    for (const std::string& name : names)
        list += " " + name;
    return list.empty() ? " none" : list;
}

// Where a sphere lies on the camera's view: the rectangle around the
// corners of its enclosing cube, as fractions of the view's width and height
// from its top left corner.
std::string ScreenRectOf(const Camera& camera, const Vector3& centre, float radius)
{
    // Combined once, as the same world to clip transform serves all eight corners.
    const Matrix4 toClip = camera.viewMatrix * camera.projectionMatrix;
    // The edges start swapped, so the first corner inside the view replaces both: u = 0.4 gives
    // left 0.4 and right 0.4, and later corners widen the range from there. Results are not
    // clamped, so a left below 0 or a right above 1 means the cube reaches past the view's edge.
    float left = 1.0f, right = 0.0f, top = 1.0f, bottom = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of the corner number choose the signs of x, y and z. Corner 5 is binary
        // 101, which gives +x, -y, +z.
        const Vector3 p = centre + Vector3((corner & 1) != 0 ? radius : -radius, (corner & 2) != 0 ? radius : -radius,
                                           (corner & 4) != 0 ? radius : -radius);
        const Vector4 clip = toClip * Vector4(p.x, p.y, p.z, 1.0f);
        // A corner level with the eye or behind it has no usable projection: dividing by a w of
        // zero or less would fail or mirror the point. One such corner decides for the whole
        // sphere, so a sphere that encloses the eye is also reported this way.
        if (clip.w <= 0.0f)
            return "behind the camera";
        // Maps -1..1 to 0..1, so x / w = 0.5 gives u = 0.75. For v the sign is turned, because
        // clip y grows upward while v counts down from the top: y / w = 1 gives v = 0.
        const float u = 0.5f * (clip.x / clip.w + 1.0f);
        const float v = 0.5f * (1.0f - clip.y / clip.w);
        left = std::min(left, u);
        right = std::max(right, u);
        top = std::min(top, v);
        bottom = std::max(bottom, v);
    }
    char text[128];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f) radius %.2f within (%.3f, %.3f)-(%.3f, %.3f) of the view",
                  static_cast<double>(centre.x), static_cast<double>(centre.y), static_cast<double>(centre.z),
                  static_cast<double>(radius), static_cast<double>(left), static_cast<double>(top),
                  static_cast<double>(right), static_cast<double>(bottom));
    return text;
}

} // namespace

// The frame about to be shown (this one: the account counts frames when they
// end) was drawn before this frame's update: the camera has not moved since,
// and the sectors and primitives of its render are still the level's and the
// queue's.
void LevelHostCommands::RunShot(const char* name, const Level& level)
{
    // The notes are skipped when the account is off, but the picture request at the end of the
    // function is made either way.
    if (RunAccount::Instance().IsEnabled())
    {
        // The sector names are joined by single spaces with none in front. An empty result is
        // printed as "none" below.
        std::string drawn;
        for (const Sector* sector : level.renderSectors)
            drawn += std::string(drawn.empty() ? "" : " ") + sector->GetName();
        const CameraManager& cameras = CameraManager::Instance();
        // There may be no active camera. The positions then fall back to zero, its name to "none"
        // and the rectangles further down to "off the view".
        const Camera* camera = cameras.GetActiveCamera(false);
        const Vector3 at = camera != nullptr ? camera->position : Vector3::ZERO;
        const Vector3 lookAt = camera != nullptr ? LookAtPointOf(*camera) : Vector3::ZERO;
        const WindSystem& wind = WindSystem::Instance();
        char line[704];
        // snprintf cuts the text at 703 characters, so a very long sector list costs the end of
        // the line, the wind, and does not overrun the buffer. With 120 frames counted so far, the
        // picture is noted as frame 121.
        std::snprintf(line, sizeof line,
                      "picture %s: frame %d, frame time %.4f s, camera %s at (%.2f, %.2f, %.2f) looking at (%.2f, "
                      "%.2f, %.2f), active sector %s, "
                      "sectors drawn: %s; primitives queued %u; wind %.3f toward (%.2f, %.2f), profile %s",
                      name, RunAccount::Instance().GetFrames() + 1, static_cast<double>(TimeInfo::Instance().deltaTime),
                      camera != nullptr ? cameras.GetCameraId(camera) : "none", static_cast<double>(at.x),
                      static_cast<double>(at.y), static_cast<double>(at.z), static_cast<double>(lookAt.x),
                      static_cast<double>(lookAt.y), static_cast<double>(lookAt.z),
                      level.activeSector != nullptr ? level.activeSector->GetName() : "none",
                      drawn.empty() ? "none" : drawn.c_str(), RenderQueue::Instance().polyCount,
                      static_cast<double>(wind.currentWindStrength), static_cast<double>(wind.direction.x),
                      static_cast<double>(wind.direction.y), wind.GetProfileName());
        // The text is copied because `line` is overwritten by the parts that follow and again by
        // the last note.
        std::string note = line;
        VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
        // Without image space parameters this part is left out of the note.
        if (const ImageSpaceParameters* parameters = imageSpace.GetParameters())
        {
            const ImageSpaceParameters::LocalParameters& local = *parameters->local;
            std::snprintf(line, sizeof line,
                          "; image space: HDR %s, threshold %.2f, bloom %.2f %.2f %.2f, shake %.2f, blur %.2f",
                          local.enableHDR ? "on" : "off", static_cast<double>(local.bloomThreshold),
                          static_cast<double>(imageSpace.bloomAlpha1.GetValue()),
                          static_cast<double>(imageSpace.bloomAlpha2.GetValue()),
                          static_cast<double>(imageSpace.bloomAlpha3.GetValue()),
                          static_cast<double>(parameters->GetShakeStrength()),
                          static_cast<double>(local.motionBlurIntensity.GetValue()));
            note += line;
        }
        std::snprintf(line, sizeof line, "; sensing %.2f", static_cast<double>(VisualFxSensing::Instance().fadeAmount));
        note += line;
        const NegativePlace& negative = NegativePlace::Instance();
        std::snprintf(line, sizeof line, "; snow %d points; negative place %.2f, rift %s; bolt segments %u",
                      SnowManager::Instance().GetPointsDrawn(), static_cast<double>(negative.GetTotalIntensity()),
                      negative.isShadowRift ? "on" : "off", Lightning::GetSegmentsDrawn());
        note += line;
        // What a lit object at the camera would take from the baked light.
        const Color light = IrradianceVolume::GetIrradiance(at);
        std::snprintf(line, sizeof line, "; irradiance at the camera %.2f %.2f %.2f", static_cast<double>(light.red),
                      static_cast<double>(light.green), static_cast<double>(light.blue));
        note += line;
        note += "; techniques drawn:" + TechniquesDrawn();
        // The frame's general state goes out as one note. The notes after it describe one thing at
        // a time and repeat the picture's name, so they can be matched to it.
        RunAccount::Instance().Note(note.c_str());
        if (const Player* player = Player::singletonPointer)
        {
            // Looked up from the player's position, so it can differ from the level's active
            // sector in the first note.
            const Sector* under = level.GetSectorFromPosition(player->GetPosition());
            std::string seen = "off the view";
            // The sphere's position is an offset from the player: with the player at (10, 0, 5)
            // and an offset of (0, 0.9, 0) the centre is (10, 0.9, 5). "off the view" remains only
            // when there is no camera; a player outside the picture still gets a rectangle, with
            // values beyond 0..1.
            if (camera != nullptr)
                seen = ScreenRectOf(*camera, player->GetPosition() + player->GetBoundingSphere().position,
                                    player->GetBoundingSphere().radius);
            RunAccount::Instance().Note(String::Create("picture %s: player %s, sector %s, bounding sphere %s", name,
                                                       player->Describe().c_str(),
                                                       under != nullptr ? under->GetName() : "none", seen.c_str())
                                            .c_str());
            // The wind effects are optional; a player without them gets no such note.
            if (const BoneEffects* shiver = player->windEffects)
                RunAccount::Instance().Note(
                    String::Create("picture %s: bones moved by the wind: %s", name, shiver->DescribeMoved().c_str()).c_str());
        }
        for (const Enemy* enemy : EnemyManager::Instance().allEnemies)
        {
            // The list may hold null entries, which must be passed over before the enemy is asked
            // anything.
            if (enemy == nullptr || !enemy->IsEnabled())
                continue;
            const Sphere bounds = enemy->GetBoundingSphere();
            const std::string seen =
                camera != nullptr ? ScreenRectOf(*camera, enemy->GetPosition() + bounds.position, bounds.radius)
                                  : std::string("off the view");
            RunAccount::Instance().Note(String::Create("picture %s: enemy %s %s, bounding sphere %s", name,
                                                       enemy->GetName() != nullptr ? enemy->GetName() : "?",
                                                       EnemyAccount::Describe(*enemy).c_str(), seen.c_str())
                                            .c_str());
        }
        // The pickups lying in the level, drawn or taken, and where the view shows them.
        GameElementContainer& elements = GameElementContainer::Instance();
        // The container mixes all kinds of elements. It is walked once for each kind noted from
        // here on, which keeps the notes grouped: pickups, dollies, mirrors, climbs.
        for (unsigned i = 0; i < elements.GetGameElementsCount(); ++i)
        {
            // The cast gives null for an element of another kind, so this one test also does the
            // sorting.
            const PickItem* item = dynamic_cast<const PickItem*>(elements.GetGameElement(i));
            if (item == nullptr || item->GetName() == nullptr || !item->IsEnabled())
                continue;
            // Being visible is not enough: the pickup also needs a model and must not have been
            // taken. One that fails this is still noted, as "not drawn".
            const bool shown = item->IsVisible() && item->model != nullptr && !item->itemIsPickedUp;
            std::string seen = "off the view";
            if (camera != nullptr && item->model != nullptr)
            {
                // The sphere comes from the model, so a pickup without one keeps "off the view".
                // Its centre is counted from the element's position plus the item's own offset.
                const Sphere bounds = item->model->GetBoundingSphere();
                seen = ScreenRectOf(*camera, item->GetPosition() + item->itemOffset + bounds.position, bounds.radius);
            }
            RunAccount::Instance().Note(String::Create("picture %s: pickup %s (item %d) %s, bounding sphere %s", name,
                                                       item->GetName(), item->itemId, shown ? "drawn" : "not drawn",
                                                       seen.c_str())
                                            .c_str());
        }
        // The stand-ins at work: where each stands, where its head looks, where the view shows it.
        for (unsigned i = 0; i < elements.GetGameElementsCount(); ++i)
        {
            const DollyProp* dolly = dynamic_cast<const DollyProp*>(elements.GetGameElement(i));
            if (dolly == nullptr || dolly->GetName() == nullptr || !dolly->IsEnabled())
                continue;
            // Unlike an enemy, a dolly is also tested for visibility: a hidden one is still noted,
            // but without a rectangle.
            const Sphere bounds = dolly->GetBoundingSphere();
            const std::string seen =
                camera != nullptr && dolly->IsVisible()
                    ? ScreenRectOf(*camera, dolly->GetPosition() + bounds.position, bounds.radius)
                    : std::string("off the view");
            RunAccount::Instance().Note(String::Create("picture %s: dolly %s %s, bounding sphere %s", name,
                                                       dolly->GetName(), dolly->Describe().c_str(),
                                                       seen.c_str())
                                            .c_str());
        }
        // The mirrors shown: where each images the player and where the view shows the image.
        for (unsigned i = 0; i < elements.GetGameElementsCount(); ++i)
        {
            const MirrorDravin* mirror = dynamic_cast<const MirrorDravin*>(elements.GetGameElement(i));
            const Player* player = Player::singletonPointer;
            // The image is computed from the player, so without a player no mirror is noted. The
            // name is required because it is printed as a string.
            if (mirror == nullptr || mirror->GetName() == nullptr || player == nullptr ||
                !mirror->IsEnabled() || !mirror->IsVisible())
                continue;
            // The image is taken to be as large as the player, so the player's sphere is reused
            // around the image's position.
            const Sphere bounds = player->GetBoundingSphere();
            const Vector3 image = mirror->ImagePosition(player->GetPosition());
            const std::string seen = camera != nullptr
                                         ? ScreenRectOf(*camera, image + bounds.position, bounds.radius)
                                         : std::string("off the view");
            // The facing angle is turned from radians into degrees: 1.5708 becomes 90.0.
            RunAccount::Instance().Note(
                String::Create(
                    "picture %s: mirror %s images the player at (%.2f, %.2f, %.2f) facing %.1f degrees, "
                    "fade %.2f, bounding sphere %s",
                    name, mirror->GetName(), static_cast<double>(image.x), static_cast<double>(image.y),
                    static_cast<double>(image.z),
                    static_cast<double>(Math::GetAngleY(mirror->ImageRotation(player->GetRotation())) *
                                        180.0f / Math::PI),
                    static_cast<double>(mirror->fader.GetValue()), seen.c_str())
                    .c_str());
        }
        // A climb under way: where its ice axe hangs and the player's left hand it hangs from.
        for (unsigned i = 0; i < elements.GetGameElementsCount(); ++i)
        {
            const ClimbTrigger* climb = dynamic_cast<const ClimbTrigger*>(elements.GetGameElement(i));
            Player* player = Player::singletonPointer;
            const GrannyModel* body = player != nullptr ? player->GetModel() : nullptr;
            // The models and the hand's bone index are needed for the two positions below. A
            // negative index names no bone, so it must not reach the pose lookup.
            if (climb == nullptr || !climb->startedQuickAction || climb->icePickModel == nullptr || body == nullptr ||
                climb->leftHandIndex < 0)
                continue;
            Matrix4 pose;
            body->GetPosedBoneMatrix(climb->leftHandIndex, pose);
            // Brings the bone from the model's space into the world, where the axe's position is
            // given. The rotation must come before the shift. With the model half turned about Y
            // at (10, 0, 5), a bone at (0.3, 1.4, 0.2) turns to (-0.3, 1.4, -0.2) and ends at
            // (9.7, 1.4, 4.8).
            const Vector3 hand = body->GetRotation() * pose.GetTranslation() + body->GetPosition();
            const Vector3 axe = climb->icePickModel->GetPosition();
            RunAccount::Instance().Note(
                String::Create("picture %s: climb %s, ice axe at (%.2f, %.2f, %.2f), left hand at (%.2f, %.2f, %.2f)",
                               name, climb->GetName() != nullptr ? climb->GetName() : "?", static_cast<double>(axe.x),
                               static_cast<double>(axe.y), static_cast<double>(axe.z), static_cast<double>(hand.x),
                               static_cast<double>(hand.y), static_cast<double>(hand.z))
                    .c_str());
        }
        const std::string hud = Hud::Instance().DescribeShown();
        RunAccount::Instance().Note(
            String::Create("picture %s HUD panels shown: %s", name, hud.empty() ? "none" : hud.c_str()).c_str());
        const Hud& bars = Hud::Instance();
        const std::string cutscene = CutscenePlayer::Instance().Describe();
        // Starts with a semicolon because it is appended to the cutscene's description in the note
        // below.
        std::snprintf(line, sizeof line, "; master volume %.2f; cinematic bars %.2f%s; game %s",
                      static_cast<double>(SoundEngine::Instance().masterVolume.GetValue()),
                      static_cast<double>(bars.cinematicBarsFader.GetValue()),
                      bars.areCinematicBarsVisible ? " shown" : "",
                      GameSettings::Instance().IsGameTimePaused() ? "paused" : "running");
        RunAccount::Instance().Note(("picture " + std::string(name) + " cutscene: " + cutscene + line).c_str());
    }
    // `name` points into the command list that Update holds for the length of its call, so a
    // request that needs the name later must copy it.
    if (shotRequest != nullptr)
        shotRequest(name);
}
