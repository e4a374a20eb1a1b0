/*
 * Writes the fixed UTF-8 HTML help page into `folder` through WriteIfChanged, so an unchanged page
 * leaves the file alone and a failed write gives a stderr line and false.
 */
#include "HelpPage.h"

#include "FrameResources.h"
#include "TaloHelpPage.h"

#include <cstring>
#include <vector>

namespace {

// A raw string literal, so the quotes and line breaks in the page need no escaping; it holds no
// NUL, so strlen below covers it all.
constexpr const char* Page = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Talo 帮助</title></head>
<body>
<h1>Talo 音乐电视制作</h1>

<h2>素材</h2>
<p>窗口右上方是素材库：视频、音乐、照片、边框、切换特技和前景装饰六个页面。
点击地址栏左边的按钮可以选择其他文件夹和文件类型；右边的按钮在列表和缩略图之间切换。</p>

<h2>节目</h2>
<p>把素材拖到下方的节目轨道上：</p>
<ul>
<li>第一轨：照片和视频。切换特技放在两张照片之间。</li>
<li>第二轨：背景音乐，以及卡拉OK歌词（.Vok 文件）。</li>
<li>第三轨：前景音乐。</li>
<li>第四轨：前景装饰、诗词字幕和飞行图片。</li>
</ul>
<p>用鼠标右键点击轨道上的项目可以修改它的参数。把项目拖到右下角的回收站即可删除。</p>

<h2>节目变短或变长</h2>
<p>按住 Shift 键，用鼠标拖动第一轨最后一张照片的右边缘：整条照片轨按比例伸缩，
每张照片和每个切换特技都随之变短或变长。不按 Shift 键拖动边缘只改变这一张照片的长度。</p>

<h2>输出尺寸</h2>
<p>电影的尺寸和帧频（普通VCD、超级VCD、DVD 或自定义规格）在设置工具 TaloSet 的“节目设置”页的
“视频规格”中选择，码流在“压缩器”页中选择。编辑器的工具菜单“参数和界面设置”可以启动设置工具。
按“确定”保存以后，请关闭编辑器再重新启动，新的设置才会生效。</p>

<h2>卡拉OK字幕</h2>
<ol>
<li>从工具菜单“TaloMakeOk字幕”启动字幕工具，在文件列表中选择歌曲的音乐文件。</li>
<li>在歌词框中输入歌词，或按“导入文本”读入文本文件。</li>
<li>按“设置速度”：音乐开始播放。跟着演唱按数字键：按下 <b>1</b> 时上行歌词的下一个字开始唱，
松开时这个字唱完；<b>2</b> 对下行歌词同样；<b>3</b> 同时标记上下两行；<b>0</b> 自动在上下两行之间交替。
5 到 9 在一行开始之前标出倒数的圆点。</li>
<li>按“停止设置”结束，再按“保存卡拉OK文件”保存 .Vok 文件。</li>
<li>把 .Vok 文件拖到节目的第二轨（背景音乐轨）：歌曲的音乐和歌词一起播放。</li>
</ol>

<h2>播放和制作</h2>
<p>按播放按钮预览节目，按录制按钮把节目制作成 MPEG 或 AVI 电影文件。
从 VCD 的 .Dat 文件或 .Mpg 文件中提取声音，请使用工具菜单“转换Dat和Mpg文件---&gt;Mp3”。</p>
</body></html>
)";

} // namespace

bool MakeHelpPage(const std::string& folder) {
    // Copies the text without the terminating NUL, so the file ends with the page's last newline.
    const std::vector<uint8_t> bytes(Page, Page + std::strlen(Page));
    return WriteIfChanged(folder + TaloPublic::HelpPageName, bytes);
}
