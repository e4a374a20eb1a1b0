// The settings of TaloPublic: defaults, the start-up sequence, the reader and the writer of the
// settings store key, and the window colour taken from the skin picture.
#include "TaloPublic.h"
#include "TaloPublicEncoder.h"
#include "TaloPublicResources.h"

#include "Log.h"
#include "Paths.h"
#include "Registry.h"
#include "ZonGraphic.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <bit>
#include <variant>

namespace TaloPublic {

// Path settings. SetDefaults fills each one, and ReadSettings then overwrites only those found in
// the settings key with the String type. A missing value keeps its default.
std::string VideoDirectory, PhotoDir, MusicDir, SaveDir, TempDirectory;
std::string AviDefaultFile;
std::string BackPhoto, ExchangePhoto1, ExchangePhoto2, BackFaceBmpFile;
std::string AutoFmDirectory, AutoExcDirectory;
std::string AviVCompName, AviACompName;
std::string HoltCommands;

// Flags that BoolSettings reads and writes. The store keeps them with the Integer type.
// SaveSettings never writes AviVCompSet or AviACompSet.
bool AviVCompSet, AviACompSet;
bool VideoBrowMode, MusicBrowMode, PhotoBrowMode, FormBrowMode, ExchangeBrowMode, AnimateBrowMode;
bool BrowMediaLength, AutoAddExchange, AutoAddForm, AutoIndexPhoto, AutoProgramLength,
    UseBackPicture, DrawRulerLine;

// Sizes, rates, colours and units reached through IntegerSettings. After reading, the frame sizes,
// AviFrameRate, RulerUnit and MoveSpeed are held to their ranges.
int AviFrameWidth, AviFrameHeight, AviFrameRate, MakeWidth, MakeHeight;
TColor BackColor, RulerColor, RulerLineColor, RulerTextColor;
int16_t RulerUnit;
TColor BackFaceColorWhite, BackFaceColorBlack, HeighLightColor, SelectedColor;
TColor BackFaceColorAnimate, BackFaceColorMusic, BackFaceColorPhoto, BackFaceColorExchange;
int16_t MoveSpeed;
int BitRate;

// Set by ReadScreenSize. The fallback size is used when there is no GUI application or no primary
// screen.
int ScreenWidth, ScreenHeight;
std::string FrameDirectory, ExchangeDirectory, AnimateDirectory, IconDirectory, OkFontFile;
std::string UserOkFontFile;
// ReadSettings replaces this with the colour sampled from BackFaceBmpFile, so the initial value
// lasts only until settings are read.
TColor FormColor = DefaultFormColor;
// Set by InitPublic as the powers of two at or above AviFrameWidth and AviFrameHeight. For
// example, 352x288 gives 512x512.
int TextureWidth, TextureHeight;
// AviFrameWidth divided by AviFrameHeight, set by InitPublic. The default 352x288 gives 1.2222…,
// the same as the initial ViewAspect and SceneAspect.
float FrameAspect;
float ViewAspect = 1.2222222f, SceneAspect = 1.2222222f;
bool MakingNow = false;
bool ShowMpegPages = false;
int16_t GopSize = 0;
int TempPictureCounter = 0;
// InitPublic clears both flags after scanning resources, so a run starts with the main lists.
bool AltFramesActive = false, AltExchangesActive = false;

namespace {

// These serve twice: as the values SetDefaults assigns, and as the fallbacks HoldSettingsToRanges
// puts in place of stored values outside their range.
constexpr int DefaultFrameWidth = 352, DefaultFrameHeight = 288, DefaultFrameRate = 25;
constexpr int16_t DefaultRulerUnit = 1, DefaultMoveSpeed = 6;
// Used without a display, where there is no screen to ask.
constexpr int FallbackScreenWidth = 1024, FallbackScreenHeight = 768;

// The user tools offered in the editor's tools menu on a fresh installation: disc burning,
// picture editing and 3D programs usual on this platform.
constexpr const char* DefaultHoltCommands = "{刻盘工具K3b|/usr/bin/k3b}"
                                            "{刻盘工具Brasero|/usr/bin/brasero}"
                                            "{刻盘工具Xfburn|/usr/bin/xfburn}"
                                            "{图象处理GIMP|/usr/bin/gimp}"
                                            "{图象处理KolourPaint|/usr/bin/kolourpaint}"
                                            "{3D工具Blender|/usr/bin/blender}"
                                            "{3D工具Wings3D|/usr/bin/wings3d}";

// Pairs a name in the settings key with the global it fills. The tables below point straight at
// the globals, so reading a table writes into them directly.
struct TStringSetting {
    const char* Name;
    std::string* Value;
};
struct TBoolSetting {
    const char* Name;
    bool* Value;
};
struct TIntegerSetting {
    const char* Name;
    // One table holds 32-bit integers, colours and 16-bit values. ReadValue and SaveSettings visit
    // the variant to convert to and from the pointed-to type.
    std::variant<int*, TColor*, int16_t*> Value;
};

// The stored values, each table in the order the settings are written and read.
const TStringSetting StringSettings[] = {
    {"WorkDirectory", &WorkDirectory},
    {"VideoDirectory", &VideoDirectory},
    {"PhotoDir", &PhotoDir},
    {"MusicDir", &MusicDir},
    {"SaveDir", &SaveDir},
    {"TempDirectory", &TempDirectory},
    {"AviDefaultFile", &AviDefaultFile},
    {"BackPhoto", &BackPhoto},
    {"ExchangePhoto1", &ExchangePhoto1},
    {"ExchangePhoto2", &ExchangePhoto2},
    {"BackFaceBmpFile", &BackFaceBmpFile},
    {"AutoFmDirectory", &AutoFmDirectory},
    {"AutoExcDirectory", &AutoExcDirectory},
    {"AviVCompName", &AviVCompName},
    {"AviACompName", &AviACompName},
    {"HoltCommands", &HoltCommands},
};
// Passed to ReadTable with TRegDataType::Integer, so a flag stored as a string is logged and
// ignored.
const TBoolSetting BoolSettings[] = {
    {"AviVCompSet", &AviVCompSet},
    {"AviACompSet", &AviACompSet},
    {"VideoBrowMode", &VideoBrowMode},
    {"MusicBrowMode", &MusicBrowMode},
    {"PhotoBrowMode", &PhotoBrowMode},
    {"FormBrowMode", &FormBrowMode},
    {"ExchangeBrowMode", &ExchangeBrowMode},
    {"AnimateBrowMode", &AnimateBrowMode},
    {"BrowMediaLength", &BrowMediaLength},
    {"AutoAddExchange", &AutoAddExchange},
    {"AutoAddForm", &AutoAddForm},
    {"AutoIndexPhoto", &AutoIndexPhoto},
    {"AutoProgramLength", &AutoProgramLength},
    {"UseBackPicture", &UseBackPicture},
    {"DrawRulerLine", &DrawRulerLine},
};
// Every entry is read as an integer and converted to the width of its target. For 16-bit targets
// that conversion truncates, so a stored value that is wrong in size can still pass the type
// check.
const TIntegerSetting IntegerSettings[] = {
    {"AviFrameWidth", &AviFrameWidth},
    {"AviFrameHeight", &AviFrameHeight},
    {"AviFrameRate", &AviFrameRate},
    {"MakeWidth", &MakeWidth},
    {"MakeHeight", &MakeHeight},
    {"BackColor", &BackColor},
    {"RulerColor", &RulerColor},
    {"RulerLineColor", &RulerLineColor},
    {"RulerTextColor", &RulerTextColor},
    {"RulerUnit", &RulerUnit},
    {"BackFaceColorWhite", &BackFaceColorWhite},
    {"BackFaceColorBlack", &BackFaceColorBlack},
    {"HeighLightColor", &HeighLightColor},
    {"SelectedColor", &SelectedColor},
    {"BackFaceColorAnimate", &BackFaceColorAnimate},
    {"BackFaceColorMusic", &BackFaceColorMusic},
    {"BackFaceColorPhoto", &BackFaceColorPhoto},
    {"BackFaceColorExchange", &BackFaceColorExchange},
    {"MoveSpeed", &MoveSpeed},
    {"BitRate", &BitRate},
};

// Only TaloSet and TaloExcFilesP count as tool programs here. They get compressor names and a
// different skin base colour in SetDefaults.
bool UsesToolDefaults(TTaloProgram program) {
    return program == TTaloProgram::TaloSet || program == TTaloProgram::TaloExcFilesP;
}

// Trailing slashes are removed down to a single character, so "/tmp//" becomes "/tmp" and "/"
// stays "/".
std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void ReadScreenSize() {
    // The fallback is assigned first so that every early return below leaves a usable size.
    ScreenWidth = FallbackScreenWidth;
    ScreenHeight = FallbackScreenHeight;
    // A plain QCoreApplication, or no application instance at all, fails this cast. Screens are
    // asked only when a GUI application exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        ScreenWidth = screen->geometry().width();
        ScreenHeight = screen->geometry().height();
    }
}

// Each ReadValue overload changes its target only when the store yields a value. An empty optional
// leaves the default in place.
void ReadValue(const talo::TRegistry& store, const TStringSetting& setting) {
    if (auto text = store.ReadString(setting.Name)) *setting.Value = *text;
}

void ReadValue(const talo::TRegistry& store, const TBoolSetting& setting) {
    if (auto flag = store.ReadBool(setting.Name)) *setting.Value = *flag;
}

void ReadValue(const talo::TRegistry& store, const TIntegerSetting& setting) {
    // For a 16-bit target a stored 70000 becomes 4464, because only the low 16 bits survive the
    // conversion below.
    auto number = store.ReadInteger(setting.Name);
    if (!number) return;
    std::visit(
        [&](auto* value) {
            // 16-bit settings keep the low 16 bits of the stored value.
            *value = static_cast<std::remove_pointer_t<decltype(value)>>(*number);
        },
        setting.Value);
}

// Goes through one table in order. A missing name is skipped silently. A name stored under another
// data type is logged and skipped. Only a name with the expected type is read.
template <typename TSetting>
void ReadTable(const talo::TRegistry& store, const TSetting& settings, talo::TRegDataType type) {
    for (const auto& setting : settings) {
        talo::TRegDataType stored = store.GetDataType(setting.Name);
        if (stored == talo::TRegDataType::None) continue;
        if (stored != type) {
            // Not read as something it is not: the default stands.
            talo::LogLine(std::string("setting ") + setting.Name + " has the wrong type; ignored");
            continue;
        }
        ReadValue(store, setting);
    }
}

// Values that would make a frame, a clock or a scale unusable (a frame size of 0 divides by
// zero later) fall back to their defaults.
template <typename T>
void HoldToRange(const char* name, T& value, int lowest, int highest, T fallback) {
    // Both bounds are inclusive. A value equal to `lowest` or `highest` is kept without a log
    // line.
    if (value >= lowest && value <= highest) return;
    talo::LogLine(std::string("setting ") + name + " = " + std::to_string(value) +
                  " is out of range; default used");
    value = fallback;
}

// Runs after the store has been read, so stored values and defaults pass the same checks. It must
// run before ReadSettings copies MakeWidth and MakeHeight into the AviFrame sizes.
void HoldSettingsToRanges() {
    HoldToRange("AviFrameWidth", AviFrameWidth, MinFrameSide, MaxFrameSide, DefaultFrameWidth);
    HoldToRange("AviFrameHeight", AviFrameHeight, MinFrameSide, MaxFrameSide, DefaultFrameHeight);
    HoldToRange("MakeWidth", MakeWidth, MinFrameSide, MaxFrameSide, DefaultFrameWidth);
    HoldToRange("MakeHeight", MakeHeight, MinFrameSide, MaxFrameSide, DefaultFrameHeight);
    HoldToRange("AviFrameRate", AviFrameRate, MinFrameRate, MaxFrameRate, DefaultFrameRate);
    HoldToRange("RulerUnit", RulerUnit, MinRulerUnit, MaxRulerUnit, DefaultRulerUnit);
    HoldToRange("MoveSpeed", MoveSpeed, MinMoveSpeed, MaxMoveSpeed, DefaultMoveSpeed);
}

// The mean of the skin picture's four corners and centre, each channel divided separately.
TColor SkinColor(const std::string& file) {
    std::string found = talo::FindExistingFile(file);
    // A skin file that cannot be found gives the default colour without a log line. Only a file
    // that exists but cannot be loaded is logged.
    if (found.empty()) return DefaultFormColor;
    QImage image;
    if (!image.load(QString::fromStdString(found)) || image.isNull()) {
        talo::LogLine("skin picture " + found + " cannot be read");
        return DefaultFormColor;
    }
    int w = image.width(), h = image.height();
    // On a 1x1 picture all five samples fall on the same pixel. The mean is then that pixel's
    // colour.
    const QPoint samples[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}};
    int red = 0, green = 0, blue = 0;
    for (QPoint p : samples) {
        QRgb pixel = image.pixel(p);
        red += qRed(pixel);
        green += qGreen(pixel);
        blue += qBlue(pixel);
    }
    // Red sits in the low byte, green in the next and blue in the third. Each channel's sum is
    // truncated by the division. For example, red samples 255, 255, 0, 0 and 100 sum to 610 and
    // give 122.
    return static_cast<TColor>(red / 5 + green / 5 * 256 + blue / 5 * 65536);
}

} // namespace

// Gives every setting its default before the store is read. Folder names are appended directly to
// WorkDirectory. The folders written to are resolved through WritableFolder instead.
void SetDefaults(TTaloProgram program) {
    bool tool = UsesToolDefaults(program);
    // Asked on every call, so ScreenWidth and ScreenHeight always hold this machine's values
    // rather than stored ones.
    ReadScreenSize();
    WorkDirectory = talo::ProgramFolder();
    const std::string& p = WorkDirectory;

    VideoDirectory = p + "视频";
    PhotoDir = p + "照片";
    MusicDir = p + DefaultMusicFolder;
    // Written folders move to the user's data folder when the program folder is read-only.
    SaveDir = WithoutSlash(talo::WritableFolder("输出视频"));
    TempDirectory = WithoutSlash(talo::WritableFolder("temp"));
    AviDefaultFile = "Default.mpg";
    BackPhoto = p + "底图/AJ161.Bmp";
    ExchangePhoto1 = p + "底图/AJ005.Bmp";
    ExchangePhoto2 = p + "底图/AJ018.Bmp";
    BackFaceBmpFile = p + "界面背景/06/23.bmp";
    AutoFmDirectory.clear();
    AutoExcDirectory.clear();
    // Only tool programs get compressor names. The others leave them empty.
    AviVCompName = tool ? "DivX Codec 4.0" : "";
    AviACompName = tool ? "MPEG Layer-3" : "";
    HoltCommands = DefaultHoltCommands;

    // Both compressor flags start set, and SaveSettings never writes them back.
    AviVCompSet = AviACompSet = true;
    VideoBrowMode = MusicBrowMode = false;
    PhotoBrowMode = FormBrowMode = ExchangeBrowMode = AnimateBrowMode = true;
    BrowMediaLength = false;
    AutoAddExchange = AutoAddForm = AutoIndexPhoto = AutoProgramLength = UseBackPicture = true;
    DrawRulerLine = false;

    AviFrameWidth = MakeWidth = DefaultFrameWidth;
    AviFrameHeight = MakeHeight = DefaultFrameHeight;
    AviFrameRate = DefaultFrameRate;
    BackColor = 0;
    // The skin shades are a system colour (inactive caption text) lightened and darkened.
    TColor skinBase = tool ? 0x80000013 : 0xFF000013;
    BackFaceColorWhite = ZonGraphic::AddColor(skinBase, 0x202020);
    BackFaceColorBlack = ZonGraphic::SubColor(skinBase, 0x202020);
    RulerColor = 0xFF0000;
    // Copies the lightened skin shade, so it must stay after BackFaceColorWhite is computed.
    RulerLineColor = BackFaceColorWhite;
    RulerTextColor = 0x0000FF;
    RulerUnit = DefaultRulerUnit;
    HeighLightColor = 0x00FF99;
    SelectedColor = 0x0000FF;
    BackFaceColorAnimate = 0xDD3355;
    BackFaceColorMusic = 0xDD5533;
    BackFaceColorPhoto = 0x33DD55;
    BackFaceColorExchange = 0x5533DD;
    MoveSpeed = DefaultMoveSpeed;
    BitRate = 1150000;

    FrameDirectory = p + "边框";
    ExchangeDirectory = p + "专场特技";
    AnimateDirectory = p + "前景装饰";
    IconDirectory = p + "Ico";
    OkFontFile = p + "OkFont.old";
    // A per-user copy path in the user's data folder, kept beside OkFontFile, which is in the
    // program folder.
    UserOkFontFile = talo::UserDataFolder() + "OkFont.old";
}

// Records this program's folder in the store, and the default skin picture if none is recorded
// yet, then reads everything back. If the key cannot be opened for writing, ReadSettings still
// runs.
void LoadSettings() {
    talo::TRegistry store;
    if (store.OpenKey(SettingsKey, true)) {
        store.WriteString("WorkDirectory", WorkDirectory);
        // Written only when absent, so a skin the user has chosen is never replaced by the
        // default.
        if (!store.ValueExists("BackFaceBmpFile"))
            store.WriteString("BackFaceBmpFile", BackFaceBmpFile);
        store.CloseKey();
    }
    ReadSettings();
}

// Order matters here. The tables are read first, then the values are held to ranges, then the
// output sizes are copied, and the skin colour is computed last from the BackFaceBmpFile that was
// just read. A key that cannot be opened still gets the range checks and the skin colour.
void ReadSettings() {
    talo::TRegistry store;
    if (store.OpenKeyReadOnly(SettingsKey)) {
        // The stored program folder is the editor's; this program's own is never read back.
        std::string workDirectory = WorkDirectory;
        ReadTable(store, StringSettings, talo::TRegDataType::String);
        WorkDirectory = workDirectory;
        // Flags are kept under the Integer data type, the same type as the numeric table.
        ReadTable(store, BoolSettings, talo::TRegDataType::Integer);
        ReadTable(store, IntegerSettings, talo::TRegDataType::Integer);
        store.CloseKey();
    }
    HoldSettingsToRanges();
    // After reading, the AviFrame sizes always equal the Make sizes, whatever was stored for
    // AviFrameWidth and AviFrameHeight.
    AviFrameWidth = MakeWidth;
    AviFrameHeight = MakeHeight;
    FormColor = SkinColor(BackFaceBmpFile);
}

// Returns false when the key cannot be opened. Otherwise it returns what CloseKey reports. Entries
// are written in table order.
bool SaveSettings() {
    talo::TRegistry store;
    if (!store.OpenKey(SettingsKey, true)) return false;
    for (const auto& setting : StringSettings) {
        // Every program records its folder when it starts; one recorded since this program
        // started is kept.
        if (setting.Value == &WorkDirectory) continue;
        store.WriteString(setting.Name, *setting.Value);
    }
    for (const auto& setting : BoolSettings) {
        // The compressor dialogs' flags are the editor's own; the tool does not show them.
        if (setting.Value == &AviVCompSet || setting.Value == &AviACompSet) continue;
        store.WriteBool(setting.Name, *setting.Value);
    }
    for (const auto& setting : IntegerSettings) {
        std::visit(
            [&](auto* value) {
                // Signed values are stored as their 32-bit two's complement.
                store.WriteInteger(setting.Name,
                                   static_cast<uint32_t>(static_cast<int32_t>(*value)));
            },
            setting.Value);
    }
    return store.CloseKey();
}

// Call order: random table and filters, then defaults, the settings store and the resource scan.
// The texture sizes and aspect come last because they need the frame sizes that ReadSettings has
// held to their ranges.
void InitPublic() {
    FillRandomTable();
    RegisterFilters();
    SetDefaults();
    LoadSettings();
    ScanResources();
    AltFramesActive = AltExchangesActive = false;
    TempPictureCounter = 0;
    // std::bit_ceil rounds up to a power of two. 352 gives 512, 288 gives 512, and a size that is
    // already a power of two is kept.
    TextureWidth = static_cast<int>(std::bit_ceil(static_cast<unsigned>(AviFrameWidth)));
    TextureHeight = static_cast<int>(std::bit_ceil(static_cast<unsigned>(AviFrameHeight)));
    FrameAspect = static_cast<float>(AviFrameWidth) / static_cast<float>(AviFrameHeight);
    // The view and scene aspects are reset to the fixed ratio each time, whatever frame size was
    // read.
    ViewAspect = SceneAspect = 1.2222222f;
}

} // namespace TaloPublic
