/*
 * Saves and loads timeline projects. A save writes the magic, the creative header and the present
 * frame size and rate through a writer that only puts the file in place at the end, then the
 * timeline's own data. A load checks the magic and the header, and shows or logs the file's notice
 * when its version differs. It then settles whether the pictures are composed again, and points
 * the shared TaloPublic loader values at the file's values while the timeline reads. Those shared
 * values are first captured in a TLoaderState and written back if the timeline read fails.
 */
#include "TaloProjectFile.h"

#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "TaloAnimateText.h"
#include "TaloProgramImage.h"
#include "TaloPublic.h"
#include "ZonFiles.h"

using namespace ZonFiles;

namespace TaloProject {

namespace {

// The loader's folders and version, put back when a load fails.
struct TLoaderState {
    // Each member copies its global when the object is built, so a const instance made before the
    // globals change is the snapshot that Restore writes back.
    std::string Version = TaloPublic::FileVersion;
    std::string SavedWork = TaloPublic::SavedWorkDirectory;
    std::string SavedPath = TaloPublic::SavedFilePath;
    std::string LoadedPath = TaloPublic::LoadedFilePath;
    std::string Reserved = TaloPublic::CreativeReserved;

    void Restore() const {
        TaloPublic::FileVersion = Version;
        TaloPublic::SavedWorkDirectory = SavedWork;
        TaloPublic::SavedFilePath = SavedPath;
        TaloPublic::LoadedFilePath = LoadedPath;
        TaloPublic::CreativeReserved = Reserved;
    }
};

// An interactive open gets a warning box; an unattended one gets only a log line that names the
// path, so a batch never waits on a prompt.
void ReportWrongFormat(bool interactive, const std::string& path) {
    if (interactive)
        talo::ShowMessage(WrongFormatText, "", talo::TPromptIcon::Warning);
    else
        talo::LogLine(std::string(WrongFormatText) + ": " + path);
}

} // namespace

void WriteProjectHeader(TStream& stream, const std::string& path) {
    WriteString(stream, ProjectMagic);
    TaloAnimate::WriteCreativeHeader(stream, path);
    WriteInteger(stream, TaloPublic::AviFrameWidth);
    WriteInteger(stream, TaloPublic::AviFrameHeight);
    WriteInteger(stream, TaloPublic::AviFrameRate);
}

bool ReadProjectHeader(TStream& stream, TProjectHeader& header) {
    TProjectHeader read;
    // The fields are read in the order the header was written: the five creative strings, then
    // width, height and rate.
    TFieldReader{stream}(read.Version, read.Notice, read.WorkDirectory, read.FilePath,
                         read.Reserved, read.Width, read.Height, read.Rate);
    // Reading into a local copy keeps the caller's header untouched when the stream runs short; it
    // is moved out only on success.
    if (!stream.ok()) return false;
    header = std::move(read);
    return true;
}

std::string SizeQuestion(const TProjectHeader& h) {
    using std::to_string;
    // Example: a file made for 720/576/25 while the present settings are 1280/720/30 yields both
    // triples, each as width/height/rate, in one question.
    return "这个节目的规格为：" + to_string(h.Width) + "/" + to_string(h.Height) + "/" +
           to_string(h.Rate) + "\r\n要将其规格转变为：" + to_string(TaloPublic::AviFrameWidth) +
           "/" + to_string(TaloPublic::AviFrameHeight) + "/" + to_string(TaloPublic::AviFrameRate) +
           "吗？" + "\r\n这可能用点时间，如果不转换可能影响制作的清晰度。";
}

bool SaveProject(TTaloProgramImage& timeline, const std::string& path) {
    TSafeFileWriter out(path);
    if (!out.ok()) {
        talo::ShowMessage(CannotCreateText + path, "", talo::TPromptIcon::Error);
        return false;
    }
    WriteProjectHeader(out, path);
    timeline.RestoreComposedFiles();
    // Both the timeline's own result and the writer's state must be good. If either fails, or the
    // final Commit fails, the same error is shown and the timeline is not marked saved.
    const bool written = timeline.SaveToStream(out) && out.ok();
    if (!written || !out.Commit()) {
        talo::ShowMessage(CannotCreateText + path, "", talo::TPromptIcon::Error);
        return false;
    }
    // This is reached only after Commit succeeds, so the modified state is cleared only for a file
    // that is actually in place.
    timeline.MarkSaved();
    return true;
}

bool LoadProject(TTaloProgramImage& timeline, const std::string& path, bool interactive) {
    const std::string found = talo::FindExistingFile(path);
    // A path that names no existing file fails silently, with no message even when interactive.
    if (found.empty()) return false;
    TStreamReader in(found);
    if (!in.ok()) {
        ReportWrongFormat(interactive, found);
        return false;
    }
    // The stream state is checked along with the compare, so a file too short to hold the magic
    // counts as the wrong format.
    if (ReadString(in) != ProjectMagic || !in.ok()) {
        ReportWrongFormat(interactive, found);
        return false;
    }
    TProjectHeader header;
    if (!ReadProjectHeader(in, header)) {
        ReportWrongFormat(interactive, found);
        return false;
    }
    // Loading without questions runs unattended (a batch): the notice must not stop it.
    if (header.Version != TaloPublic::CurrentVersion && !header.Notice.empty()) {
        // The notice is shown only for a file of another version, and an empty notice shows
        // nothing.
        if (interactive)
            talo::ShowMessage(header.Notice);
        else
            talo::LogLine(header.Notice + ": " + found);
    }

    // An unattended load whose size differs keeps this default, so it always composes the pictures
    // again.
    bool recompose = true;
    if (header.Width == TaloPublic::AviFrameWidth && header.Height == TaloPublic::AviFrameHeight &&
        header.Rate == TaloPublic::AviFrameRate) {
        recompose = false;
    } else if (interactive) {
        // Yes composes again and No keeps the pictures as stored. Cancel, or any other answer,
        // abandons the load before any global has been touched.
        switch (talo::AskQuestion(SizeQuestion(header), "", talo::TPromptButtons::YesNoCancel,
                                  talo::TPromptAnswer::Yes)) {
        case talo::TPromptAnswer::Yes:
            recompose = true;
            break;
        case talo::TPromptAnswer::No:
            recompose = false;
            break;
        default:
            return false;
        }
    }

    // The stored paths are relinked against these while the items are read.
    const TLoaderState previous;
    // These globals change only after every header check has passed. LoadedFilePath gets the path
    // FindExistingFile returned, not the one passed in.
    TaloPublic::FileVersion = header.Version;
    TaloPublic::SavedWorkDirectory = header.WorkDirectory;
    TaloPublic::SavedFilePath = header.FilePath;
    TaloPublic::CreativeReserved = header.Reserved;
    TaloPublic::LoadedFilePath = found;
    if (!timeline.LoadFromStream(in, recompose)) {
        // All five saved values are put back, LoadedFilePath included, before the failure is
        // reported.
        previous.Restore();
        ReportWrongFormat(interactive, found);
        return false;
    }
    return true;
}

} // namespace TaloProject
