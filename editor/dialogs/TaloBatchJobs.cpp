/*
 * Builds and parses job lines of the form project, Arrow, output; picks output names in SaveDir
 * that no other job uses; names the log slot files beside a project; and writes a log as
 * CRLF-ended lines.
 */
#include "TaloBatchJobs.h"

#include "Paths.h"
#include "ZonStream.h"

#include <algorithm>

namespace TaloBatch {

namespace {

// Lines without the arrow give an empty output.
std::string OutputOf(const std::string& line) {
    std::string project, output;
    return SplitJobLine(line, project, output) ? output : std::string();
}

} // namespace

std::string JobLine(const std::string& project, const std::string& output) {
    return project + Arrow + output;
}

bool SplitJobLine(const std::string& line, std::string& project, std::string& output) {
    const size_t at = line.find(Arrow);
    if (at == std::string::npos) return false;
    project = line.substr(0, at);
    // The split is at the first arrow, so any later arrows stay in the output.
    output = line.substr(at + std::string(Arrow).size());
    return true;
}

bool HasProject(const std::vector<std::string>& lines, const std::string& project) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        std::string jobProject, output;
        return SplitJobLine(line, jobProject, output) && jobProject == project;
    });
}

std::string OutputFor(const std::string& project, const std::string& saveDir,
                      const std::vector<std::string>& lines) {
    std::string folder = saveDir;
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string name = talo::ChangeFileExt(talo::ExtractFileName(project), "");
    auto taken = [&](const std::string& output) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return OutputOf(line) == output; });
    };
    std::string output = folder + name + ".mpg";
    // If "song.mpg" is taken, "song(2).mpg" is tried, then "song(3).mpg", and so on. Only the job
    // lines are checked, not files on disk.
    for (int n = 2; taken(output); ++n)
        output = folder + name + "(" + std::to_string(n) + ").mpg";
    return output;
}

std::string LogBaseOf(const std::string& project) {
    std::string folder = talo::ExtractFileDir(project);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + LogName;
}

std::string LogSlotFile(const std::string& logBase, int n) {
    return logBase + std::to_string(n) + ".txt";
}

bool SaveLog(const std::vector<std::string>& lines, const std::string& file) {
    ZonFiles::TSafeFileWriter out(file);
    for (const std::string& line : lines) {
        out.Write(line.data(), line.size());
        out.Write("\r\n", 2);
    }
    // False when any write failed or the commit fails.
    return out.ok() && out.Commit();
}

} // namespace TaloBatch
