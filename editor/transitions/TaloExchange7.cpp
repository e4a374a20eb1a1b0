/*
 * Builds and runs the scene transitions of family 7 from one table of 35 rows, where the kind
 * picks a builder, a step, up to four surface folders and a light. The constructor runs the
 * builder first, then fills the textures of groups 2 and up, then sets the light, because the
 * textures can only go into groups the builder has already made. Each surface takes the file named
 * for it when that file can be found, and otherwise a random numbered picture from the kind's
 * folder under the work directory. Step hands each frame to the kind's step, and Draw sets each
 * group's texture before drawing the group.
 */
#include "TaloExchange7.h"

#include "Paths.h"
#include "TaloExchange7Scenes.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "kvD3DXFile.h"
#include "kvDx8.h"

#include <cmath>

namespace TaloExchange7 {

namespace {

// Folder prefixes, not files: a number and ".bmp" are appended, so Wood with 3 gives
// "Texture/Wood/Wood3.bmp" under the work directory.
constexpr const char* Wood = "Texture/Wood/Wood";
constexpr const char* Ceiling = "Texture/Ceiling/Ceiling";
constexpr const char* Wall = "Texture/Wall/Wall";
constexpr const char* Floor = "Texture/Floor/Floor";
constexpr const char* Door = "Texture/Door/Door";
constexpr const char* Frame = "Texture/Frame/Frame";
constexpr const char* Stone = "Texture/Stone/Stone";
constexpr const char* Book = "Texture/Book/Book";
constexpr const char* ClothH = "Texture/Cloth/ClothH";
constexpr const char* ClothS = "Texture/Cloth/ClothS";

constexpr D3DVECTOR RowLight{0, -0.9f, 0.5f}, ColumnLight{-0.9f, 0, 0.5f},
    RoomLight{-0.7f, -0.4f, 0.5f}, ObjectLight{-0.4f, -0.7f, 0.5f};

// The builder and the step of a scene that comes in two ways, bound to one of them.
template <void (*Build)(TTaloExchange7&, bool), bool Way> void BuildWay(TTaloExchange7& scene) {
    Build(scene, Way);
}
template <void (*Step)(TTaloExchange7&, float, bool), bool Way>
void StepWay(TTaloExchange7& scene, float progress) {
    Step(scene, progress, Way);
}

// Kinds 1 to 35.
const TScene Scenes[LastKind] = {
    /* 1 */ {BuildStrips, StepStrips, {}, RowLight},
    /* 2 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 3 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 4 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 5 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 6 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 7 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 8 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 9 */ {BuildStrips, StepStrips, {Wood}, RowLight},
    /* 10 */ {BuildDoors, StepDoors, {Wood}, RowLight},
    /* 11 */ {BuildStrips, StepStrips, {}, ColumnLight},
    /* 12 */ {BuildStrips, StepStrips, {Wood}, ColumnLight},
    /* 13 */ {BuildStrips, StepStrips, {Wood}, ColumnLight},
    /* 14 */ {BuildStrips, StepStrips, {Wood}, ColumnLight},
    /* 15 */ {BuildStrips, StepStrips, {Wood}, ColumnLight},
    /* 16 */ {BuildBoard, StepBoard, {Wood}, ColumnLight},
    /* 17 */ {BuildLift, StepLift, {Wood}, ColumnLight},
    /* 18 */ {BuildRings, StepRings, {Wood}, ColumnLight},
    /* 19 */ {BuildBevelFrame, StepBevelFrame, {Wood}, ColumnLight},
    /* 20 */ {BuildBoxFrame, StepBoxFrame, {Wood}, ColumnLight},
    /* 21 */ {BuildStand, StepSwing, {Wood}, ColumnLight},
    /* 22 */ {BuildCollar, StepSwing, {Ceiling}, RoomLight},
    /* 23 */ {BuildRoom, StepPanRoom, {Ceiling, Wall, Floor}, RoomLight},
    /* 24 */ {BuildRoom, StepSquareRoom, {Ceiling, Wall, Floor}, RoomLight},
    /* 25 */ {BuildRoom, StepTwoRooms, {Ceiling, Wall, Floor, Door}, RoomLight},
    /* 26 */ {BuildRoom, StepLongRoom, {Ceiling, Wall, Floor, Door}, RoomLight},
    /* 27 */ {BuildRoom, StepMouldedFrame, {Frame}, ObjectLight},
    /* 28 */ {BuildDomedStone, StepDomedStone, {Stone}, ObjectLight},
    /* 29 */ {BuildStoneDisc, StepStoneDisc, {Stone}, ObjectLight},
    /* 30 */ {BuildBook, StepBook, {Book}, ObjectLight},
    /* 31 */
    {BuildWay<BuildScroll, false>, StepWay<StepScroll, false>, {ClothH}, {0.4f, -0.7f, 0.5f}},
    /* 32 */ {BuildWay<BuildScroll, true>, StepWay<StepScroll, true>, {ClothS}, ObjectLight},
    /* 33 */ {BuildCurtain, StepCurtain, {ClothH}, ObjectLight},
    /* 34 */ {BuildWay<BuildFold, false>, StepWay<StepFold, false>, {}, ObjectLight},
    /* 35 */ {BuildWay<BuildFold, true>, StepWay<StepFold, true>, {}, ObjectLight},
};

// Bounds the file probing in CountNumberedFiles, so one folder costs at most 1024 lookups.
constexpr int MaxNumberedFiles = 1024;

bool FileExists(const std::string& path) {
    return !talo::FindExistingFile(path).empty();
}

} // namespace

const TScene* SceneOf(int kind) {
    // Kinds outside 1 to 35 get null, which the constructor and Step both check.
    if (kind < FirstKind || kind > LastKind) return nullptr;
    return &Scenes[kind - FirstKind];
}

std::pair<float, float> Polar(float angle, float radius) {
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

// Counts only an unbroken run from 1: with Wood1, Wood2 and Wood4 present it returns 2, and Wood4
// is never chosen.
int CountNumberedFiles(const std::string& prefix) {
    int n = 0;
    while (n < MaxNumberedFiles && FileExists(prefix + std::to_string(n + 1) + ".bmp"))
        ++n;
    return n;
}

float Clamp(float value, float lo, float hi) {
    // The upper bound is tested first, so with lo > hi every value above hi comes back as hi.
    if (value > hi) return hi;
    if (value < lo) return lo;
    return value;
}

// Rises from 0 at both ends to 0.5 at the middle, so progress 0.25 and 0.75 both give 0.25.
float Halfway(float progress) {
    return 0.5f - std::fabs(progress - 0.5f);
}

} // namespace TaloExchange7

using namespace TaloExchange7;

TTaloExchange7::TTaloExchange7(TkvDx8* dx8, int kind, TTaloExchangeTexture* first,
                               TTaloExchangeTexture* second, const std::string& textureName1,
                               const std::string& textureName2, const std::string& textureName3,
                               const std::string& textureName4, float depth, float width,
                               float height, bool overlay)
    : TTaloBaseExchange(dx8, kind, first, second, depth, width, height, overlay),
      TextureNames{textureName1, textureName2, textureName3, textureName4},
      RandomSource(TaloPublic::Random), scene_(SceneOf(kind)) {
    // Without a scene or a device nothing is built and no light is set, so Groups stays empty and
    // Draw returns false.
    if (!scene_ || !HasDevice()) return;
    if (scene_->Build) {
        scene_->Build(*this);
        // Must follow Build, since LoadSurfaces fills only groups that already exist.
        LoadSurfaces(*scene_);
    }
    SetLightDirection(scene_->Light.x, scene_->Light.y, scene_->Light.z);
}

void TTaloExchange7::LoadSurfaces(const TScene& scene) {
    // Stops at the first null folder; folder k goes to group 2 + k, and the loop also ends when
    // the builder made fewer groups than there are folders.
    for (size_t k = 0; k < scene.SurfaceFolders.size() && scene.SurfaceFolders[k]; ++k) {
        const size_t group = 2 + k;
        if (group >= Groups.size()) break;
        LPDIRECT3DTEXTURE8& slot = Groups[group].Texture;
        // A stored name may be a Windows path or differ from the file in letter case.
        const std::string named =
            TextureNames[k].empty() ? std::string() : talo::FindExistingFile(TextureNames[k]);
        // A name that is empty or that FindExistingFile cannot resolve falls back to a random
        // picture of the folder.
        if (!named.empty())
            LoadTextureFile(named, slot);
        else
            LoadRandomTexture(TaloPublic::WorkDirectory + scene.SurfaceFolders[k], slot);
    }
}

void TTaloExchange7::LoadTextureFile(const std::string& fileName, LPDIRECT3DTEXTURE8& slot) {
    // Releasing first means that a failed load, or no device, leaves the slot empty instead of
    // keeping the old texture.
    slot.reset();
    if (!HasDevice()) return;
    // Size comes from the file, with format A8R8G8B8 in the managed pool, no filtering, and the
    // colour key 0xFF000000; the result is not checked, so on failure the slot stays empty.
    D3DXCreateTextureFromFileExA(Dx8->Device.get(), fileName.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                 D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0xFF000000,
                                 nullptr, nullptr, &slot);
}

void TTaloExchange7::LoadRandomTexture(const std::string& prefix, LPDIRECT3DTEXTURE8& slot) {
    const int n = CountNumberedFiles(prefix);
    // RandomSource is expected to return a value from 0 to n − 1; with no files, r is 0 and the
    // probe for "prefix1.bmp" fails, which resets the slot.
    const int r = n > 0 ? RandomSource(n) : 0;
    const std::string fileName = prefix + std::to_string(r + 1) + ".bmp";
    if (FileExists(fileName))
        LoadTextureFile(fileName, slot);
    else
        slot.reset();
}

bool TTaloExchange7::Step(float progress) {
    if (!scene_) return false;
    // A scene whose builder made no groups is still a valid kind, so Step returns true without
    // moving anything.
    if (scene_->Step && !Groups.empty()) scene_->Step(*this, progress);
    return true;
}

bool TTaloExchange7::Draw() {
    if (Groups.empty() || !HasDevice()) return false;
    bool failed = false;
    // Walking backwards draws the surfaces first, then the second picture (group 1), and the first
    // picture (group 0) last.
    for (auto group = Groups.rbegin(); group != Groups.rend(); ++group) {
        if (!group->Texture) continue;
        // The texture is set even after a failure, as every group's is each frame.
        if (FAILED(Dx8->Device->SetTexture(0, group->Texture))) failed = true;
        // Once one call fails, the remaining groups only get their textures set and are not drawn.
        if (!failed && !group->Group->Draw()) failed = true;
    }
    return !failed;
}

TkvTriangleGroup& TTaloExchange7::AddGroup(int triangleCapacity,
                                           const LPDIRECT3DTEXTURE8& texture) {
    TkvGroup group;
    group.Group = std::make_unique<TkvTriangleGroup>(Dx8, triangleCapacity);
    group.Texture = texture;
    Groups.push_back(std::move(group));
    return *Groups.back().Group;
}

LPDIRECT3DTEXTURE8 TTaloExchange7::PictureTexture(int picture) const {
    // Any picture number other than 0 selects the second picture.
    const TTaloExchangeTexture* t = picture == 0 ? FirstTexture : SecondTexture;
    return t ? t->Texture : nullptr;
}

std::array<float, 4> TTaloExchange7::Window(int picture) const {
    const TTaloExchangeTexture* t = picture == 0 ? FirstTexture : SecondTexture;
    if (!t) return {0, 0, 0, 0};
    return {t->uMin, t->uMax, t->vMin, t->vMax};
}

void TTaloExchange7::SetExchangeWorld(float rotationY, float rotationX, float x, float y, float z) {
    D3DXMATRIX turnY, turnX, move, turned;
    D3DXMatrixRotationY(&turnY, rotationY);
    D3DXMatrixRotationX(&turnX, rotationX);
    D3DXMatrixTranslation(&move, x, y, z);
    // With D3DX row vectors, turnY × turnX turns about y first, then about x, and the translation
    // is applied last.
    D3DXMatrixMultiply(&turned, &turnY, &turnX);
    D3DXMatrixMultiply(&ExchangeWorld, &turned, &move);
}
