#include "TransitionPresets.h"

#include "FrameResources.h"
#include "PresetFiles.h"
#include "TaloExcPreset.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// One preset: the transition's family and kind, its file name and the texture boxes the dialog
// shows.
struct TPreset {
    int16_t Family, Kind;
    const char* Name;
    int16_t TextureCount;
};

// The sub-folders of the transitions folder: the transitions pane opens "淡入淡出", which holds
// every kind; the transition picker opens "画面翻页".
constexpr const char* PaneFolder = "淡入淡出";
constexpr const char* PickerFolder = "画面翻页";

// The geometric transitions (family 6): boxes, halves, bands, quarters, columns and pyramids;
// the sphere transitions (family 8), their petals in a colour chosen at random.
constexpr TPreset GeometricAndSpherePresets[] = {
    {6, 1, "立方体上翻", 0},       {6, 2, "立方体中隔翻转", 0},    {6, 3, "立方体翻向地面", 0},
    {6, 4, "双门外开", 0},         {6, 5, "双门中缝翻开", 0},      {6, 6, "左右拉开", 0},
    {6, 7, "上下错开", 0},         {6, 8, "两半侧倒", 0},          {6, 9, "九条交错翻开", 0},
    {6, 10, "横条自上翻开", 0},    {6, 11, "横条左右交替翻开", 0}, {6, 12, "横条交错滑出", 0},
    {6, 13, "横条依次下落", 0},    {6, 14, "横条折起左移", 0},     {6, 15, "横条压扁飞出", 0},
    {6, 16, "四块依次外翻", 0},    {6, 17, "四块中线翻折", 0},     {6, 18, "四块依次自转", 0},
    {6, 19, "四块依次滑出", 0},    {6, 20, "横条交替转开", 0},     {6, 21, "横条依次转开", 0},
    {6, 22, "竖条上下转开", 0},    {6, 23, "竖条依次自转", 0},     {6, 24, "竖条自转下落", 0},
    {6, 25, "竖条向后倒下", 0},    {6, 26, "竖条向上摆起", 0},     {6, 27, "竖条依次下落", 0},
    {6, 28, "竖条弹起下落", 0},    {6, 29, "金字塔翻滚缩小", 0},   {6, 30, "金字塔展开缩小", 0},
    {8, 1, "卡片翻转花瓣在下", 0}, {8, 2, "卡片翻转花瓣在上", 0},
};

// The cross fade (family 0); the scene transitions (family 7): strips, prisms, wooden shapes,
// rooms, frames, stones, a book, scrolls, a curtain and folds.
constexpr TPreset Presets[] = {
    {0, 1, "交叉淡化", 0},       {7, 1, "三棱横条翻转", 0},  {7, 2, "木面三棱横条", 1},
    {7, 3, "横向木百叶", 1},     {7, 4, "交错百叶横条", 1},  {7, 5, "棋盘木块翻转", 1},
    {7, 6, "随机木块翻转", 1},   {7, 7, "木块随机浮出", 1},  {7, 8, "木板依次翻转", 1},
    {7, 9, "薄木板交错翻转", 1}, {7, 10, "推拉木门", 1},     {7, 11, "三棱竖条翻转", 0},
    {7, 12, "木面三棱竖条", 1},  {7, 13, "竖向木百叶", 1},   {7, 14, "交错百叶竖条", 1},
    {7, 15, "木块竖轴翻转", 1},  {7, 16, "厚木板翻面", 1},   {7, 17, "画面升起露木箱", 1},
    {7, 18, "层层画框翻转", 1},  {7, 19, "斜边画框翻转", 1}, {7, 20, "木箱画框旋转", 1},
    {7, 21, "画架摇摆", 1},      {7, 22, "褶边托盘摇摆", 1}, {7, 23, "画廊平移", 3},
    {7, 24, "房间转角", 3},      {7, 25, "推门入室", 4},     {7, 26, "关门开门", 4},
    {7, 27, "画框滑过", 1},      {7, 28, "圆石翻滚", 1},     {7, 29, "石盘翻面", 1},
    {7, 30, "书本开合", 1},      {7, 31, "卷轴横卷", 1},     {7, 32, "卷轴竖卷", 1},
    {7, 33, "帷幕拉合", 1},      {7, 34, "向左折页", 0},     {7, 35, "向下折页", 0},
};

// The mesh transitions (family 1).
constexpr const char* MeshNames[45] = {
    "方块飞散",     "方格淡出",     "画面滑出",     "旋转远去",     "翻转远去",     "弧线飞离",
    "方格渐隐",     "卷页",         "球面旋转",     "球面远去",     "扭转",         "折叠",
    "圆锥卷起",     "圆锥飞旋",     "圆锥翻起",     "圆锥翻滚远去", "圆锥侧翻下落", "卷筒翻滚远去",
    "卷筒左旋升起", "卷筒右旋升起", "卷筒翻倒远去", "卷曲翻倒",     "深卷翻倒",     "圆环旋转升起",
    "圆环展开旋转", "圆环翻卷",     "圆环卷起下落", "半环卷起",     "环面翻卷",     "半环下沉",
    "环面收卷",     "小环旋转升起", "浮雕翻倒",     "浮雕右移",     "浅浮雕右移",   "浮雕翻转飞出",
    "针板推出",     "针板翻飞",     "弯折飞出",     "弯折旋转",     "摆动远去",     "摆动右移",
    "摆动下落",     "扫过",         "反向扫过",
};

// Whether the picker offers a preset: the kinds without surface pictures, since a wall or a
// board would hide the scene behind a subtitle or flying picture.
bool ForThePicker(const TPreset& preset) {
    switch (preset.Family) {
    case 0:
    case 1:
    case 6:
    case 8:
        return true;
    case 7:
        return preset.Kind == 1 || preset.Kind == 11 || preset.Kind == 34 || preset.Kind == 35;
    default:
        return false;
    }
}

// Every preset of the program folder, one for each kind of every family.
std::vector<TPreset> AllPresets() {
    std::vector<TPreset> presets(std::begin(GeometricAndSpherePresets),
                                 std::end(GeometricAndSpherePresets));
    presets.insert(presets.end(), std::begin(Presets), std::end(Presets));
    for (int16_t kind = 0; kind < int16_t(std::size(MeshNames)); ++kind)
        presets.push_back({1, kind, MeshNames[kind], 0});
    return presets;
}

// The sub-folders that hold `preset`, the pane's first.
std::vector<std::string> FoldersOf(const TPreset& preset) {
    if (ForThePicker(preset)) return {PaneFolder, PickerFolder};
    return {PaneFolder};
}

// The values of a new transition item, with the preset's family and kind.
TaloPublic::TTaloExchangeParameter ParameterOf(const TPreset& preset) {
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = preset.Family, parameter.Kind = preset.Kind;
    parameter.TextureCount = preset.TextureCount;
    parameter.Columns = 20, parameter.Rows = 15, parameter.Spread = 15;
    parameter.Variant = 1, parameter.Pattern = 0;
    return parameter;
}

} // namespace

bool MakeTransitionPresets(const std::string& folder) {
    // The presets are drawn as the transition dialog saves them: on a device of the output
    // frame size, over the background the settings give.
    TPresetDevice device;
    if (!device.Ready("transition presets")) return false;
    TkvDx8& dx8 = device.Dx8;
    TTaloPropertyDemoer demoer(&dx8);
    TTaloExchangeTexture first(&dx8, TaloPublic::ExchangePhoto1);
    TTaloExchangeTexture second(&dx8, TaloPublic::ExchangePhoto2);
    bool ok = true;
    for (const char* subFolder : {PaneFolder, PickerFolder})
        if (!MakeFolder(folder + subFolder)) return false;
    for (const TPreset& preset : AllPresets()) {
        // Seeded per preset: the random parts of a transition and of the frame border are the
        // same at every build, so an unchanged preset is not written again.
        TaloPublic::FillRandomTable(uint32_t(preset.Family * 100 + preset.Kind));
        const TaloPublic::TTaloExchangeParameter parameter = ParameterOf(preset);
        const auto exchange = TaloExcPreset::MakePreviewExchange(&dx8, &first, &second, parameter);
        const std::string written = folder + PaneFolder + "/" + preset.Name + ".Exc.new";
        if (!TaloExcPreset::SaveExchangePreset(demoer, *exchange, parameter, written)) {
            std::fprintf(stderr, "cannot write %s\n", written.c_str());
            ok = false;
            continue;
        }
        // Drawn once; a preset in both sub-folders is the same file twice.
        const std::optional<std::vector<uint8_t>> bytes = TakeWrittenFile(written);
        if (!bytes) {
            ok = false;
            continue;
        }
        for (const std::string& subFolder : FoldersOf(preset))
            ok &= WriteIfChanged(folder + subFolder + "/" + preset.Name + ".Exc", *bytes);
    }
    return ok;
}
