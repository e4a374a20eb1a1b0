// The batch's jobs and log as text, without widgets: a job line is "project -> output"; the
// output is named when the job is added and unique among the jobs; the log is the list of lines
// written as a UTF-8 text file with CR LF after every line.
#pragma once

#include <string>
#include <vector>

namespace TaloBatch {

inline constexpr const char* Arrow = " -> ";
// The log files of a folder: LogName + n + ".txt"; a run writes number LogSlot.
inline constexpr const char* LogName = "kvMTVLog";
inline constexpr int LogSlot = 10;

std::string JobLine(const std::string& project, const std::string& output);
// Splits a job line at its first " -> "; false for a line without one.
bool SplitJobLine(const std::string& line, std::string& project, std::string& output);
// Whether one of the job lines is a job of `project` (its project part compared whole).
bool HasProject(const std::vector<std::string>& lines, const std::string& project);
// `saveDir` + "/" + the project's name with ".mpg", or "name(2).mpg", "name(3).mpg"... when
// another job already writes that file.
std::string OutputFor(const std::string& project, const std::string& saveDir,
                      const std::vector<std::string>& lines);

// Folder of the project + "/" + LogName.
std::string LogBaseOf(const std::string& project);
// LogBase + n + ".txt".
std::string LogSlotFile(const std::string& logBase, int n);
// Writes the lines, each followed by CR LF, to `file`; the old file stays when writing fails.
bool SaveLog(const std::vector<std::string>& lines, const std::string& file);

} // namespace TaloBatch
