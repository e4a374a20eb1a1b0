/*
 * Builds the built-in karaoke style set, copies and streams it, and finds, reads and writes the
 * "OkFont.old" default-style file. The constructor fills all six styles and can then read the file
 * over them. LoadOkFont reads the path from OkFontSource through LoadFromStream, which changes the
 * styles only when the whole read succeeds. SaveOkFont writes to the path from OkFontTarget, so
 * the next read finds what was saved.
 */
#include "TaloAnimateOkType.h"

#include "Log.h"
#include "Paths.h"
#include "TaloPublic.h"

#include <filesystem>

namespace TaloAnimate {

using namespace ZonFiles;

namespace {

constexpr int16_t LyricFontSize = 20;

// A default style with only the lyric font size and the given colour changed.
TTaloTextType LyricStyle(TColor color) {
    TTaloTextType style;
    style.Font->Size = LyricFontSize;
    style.Font->Color = color;
    return style;
}

} // namespace

TTaloOkType::TTaloOkType(TSource source) {
    TTaloTextType title;
    title.Font->Size = 48;
    title.State = 1;
    title.WidthSpace = 0;
    title.HeightSpace = 115;
    Styles[okTitle] = title;
    Styles[okSpeaker] = LyricStyle(0x00FFFF);   // yellow
    TTaloTextType lower = LyricStyle(0x00FF00); // green
    lower.WordSpace = -7;
    TTaloTextType upper = LyricStyle(0xFF0000); // blue
    upper.WordSpace = -7;
    // The upper line stands one lower line's height (and 10 pixels) above the lower one.
    upper.HeightSpace = static_cast<int16_t>(30 + FontPixelHeight(lower.Font->Size) + 10);
    Styles[okUpper] = upper;
    Styles[okLower] = lower;
    Styles[okUpperSung] = LyricStyle(0x0000FF); // red
    Styles[okLowerSung] = LyricStyle(0x0000FF);
    // The file is read after every built-in style is set, so any style it marks absent keeps its
    // built-in value.
    if (source == TSource::WithOkFont) LoadOkFont();
}

void TTaloOkType::Assign(const TTaloOkType& source) {
    for (int i = 0; i < OkStyleCount; ++i)
        if (Styles[i] && source.Styles[i]) Styles[i]->Assign(*source.Styles[i]);
}

void TTaloOkType::SaveToStream(TStream& stream) const {
    for (const auto& style : Styles) {
        WriteByte(stream, style ? 1 : 0);
        if (style) style->SaveToStream(stream);
    }
}

bool TTaloOkType::LoadFromStream(TStream& stream) {
    // Reading into a copy leaves *this untouched when a record fails part way.
    TTaloOkType read = *this;
    for (auto& style : read.Styles) {
        if (ReadByte(stream) == 0) continue;
        if (!style) style.emplace();
        if (!style->LoadFromStream(stream)) return false;
    }
    // A stream that failed during reading is caught here, before the copy replaces the styles.
    if (!stream.ok()) return false;
    *this = std::move(read);
    return true;
}

std::string TTaloOkType::OkFontSource() {
    const std::string user = talo::FindExistingFile(TaloPublic::UserOkFontFile);
    // The user's copy wins when it exists; otherwise the program folder's file, or "" when neither
    // exists.
    return user.empty() ? talo::FindExistingFile(TaloPublic::OkFontFile) : user;
}

std::string TTaloOkType::OkFontTarget() {
    const std::string& user = TaloPublic::UserOkFontFile;
    if (user.empty()) return TaloPublic::OkFontFile;
    // With a user path set, saving goes there when that file exists or the program folder cannot
    // be written; otherwise to the program folder, which OkFontSource then reads.
    if (!talo::FindExistingFile(user).empty() ||
        !talo::IsFolderWritable(talo::ExtractFileDir(TaloPublic::OkFontFile)))
        return user;
    return TaloPublic::OkFontFile;
}

bool TTaloOkType::LoadOkFont() {
    const std::string found = OkFontSource();
    if (found.empty()) return false;
    TStreamReader in(found);
    if (in.ok() && LoadFromStream(in)) return true;
    talo::LogLine("karaoke styles: " + found + " is damaged; the built-in styles stay");
    return false;
}

bool TTaloOkType::SaveOkFont(const std::string& path) const {
    const std::string target = path.empty() ? OkFontTarget() : path;
    // The user's data folder may not exist yet.
    std::error_code ec;
    // The error code keeps a failure from throwing; a folder that could not be made shows up as a
    // failed write below.
    std::filesystem::create_directories(talo::ExtractFileDir(target), ec);
    TSafeFileWriter out(target);
    SaveToStream(out);
    // Commit runs only when writing stayed ok.
    return out.ok() && out.Commit();
}

} // namespace TaloAnimate
