// The captions that many forms of the editor and the tools show on their buttons and labels,
// and the words of messages more than one of them gives, declared once so every form shows the
// same words.
#pragma once

namespace TaloCaptions {
inline constexpr const char* Ok = "确定";
inline constexpr const char* Cancel = "取消";
inline constexpr const char* Make = "制作";
inline constexpr const char* Save = "保存";
inline constexpr const char* Change = "更改";
inline constexpr const char* Demo = "演示";
inline constexpr const char* Help = "帮助";
inline constexpr const char* About = "关于";
inline constexpr const char* Seconds = "秒";
// Told, with the file, of a picture that cannot be read.
inline constexpr const char* UnreadablePicture = "不能读取图象文件：";
// Told after the name of a file that is not there.
inline constexpr const char* FileMissing = " 文件不存在";
// Told after the name of a movie that could not be made.
inline constexpr const char* MakingFailed = "制作失败";
// Told, with the file, when a saved file cannot be written.
inline constexpr const char* CannotMakeFile = "无法建立文件：";
} // namespace TaloCaptions
