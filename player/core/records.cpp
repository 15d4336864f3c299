/*
 * Describes every settings record in one table, in record order, and keeps a history list of paths
 * in a record file. info(r) reads table entry r - 1 and factoryValue builds the RecordValue that a
 * table entry's factory text stands for. History::add shifts records down one at a time before
 * writing the new path into record 1, and History::entries reads them back.
 */
#include "player/core/records.h"

#include <QStringList>
#include <array>

namespace orv {
namespace Sets {

namespace {
// clang-format off
constexpr std::array<Info, kCount> kTable{{
    { 1, Enc::I, "100", "Slider1 Flash画面半透明值"},
    { 2, Enc::I, "255", "Slider2 主窗体半透明值"},
    { 3, Enc::I, "100", "Slider3 快速播放速率"},
    { 4, Enc::I, "0",   "Check5 退出时不保存设置"},
    { 5, Enc::I, "2",   "Option3/4/5 大/中/小"},
    { 6, Enc::I, "0",   "Check1 锁定进度条(不推荐)"},
    { 7, Enc::I, "0",   "Check2 自动忽略暂停(推荐)"},
    { 8, Enc::L, "0",   "Slider4(0) red"},
    { 9, Enc::L, "0",   "Slider4(1) green"},
    {10, Enc::L, "0",   "Slider4(2) blue"},
    {11, Enc::I, "0",   "Check3 自动"},
    {12, Enc::I, "0",   "Check4 断点续播"},
    {13, Enc::I, "1",   "Option6/7 播放中实时保存/仅在退出时保存"},
    {14, Enc::I, "0",   "Check6 退出时不保存列表"},
    {15, Enc::I, "0",   "Check7 启动程序时自动将窗体居中"},
    {16, Enc::I, "0",   "Check8 启动时随机选择界面"},
    {17, Enc::I, "0",   "Check12 单击播放按钮后不打开新文件"},
    {18, Enc::I, "255", "HScroll1 \"设置\"对话框透明值"},
    {19, Enc::I, "0",   "Check9 打开滤镜时自动降低画面质量"},
    {20, Enc::I, "0",   "Check10 显示启动LOGO"},
    {21, Enc::I, "0",   "Check11 打开混响时自动降低画面质量"},
    {22, Enc::T, "1",   "Form4 百度/雅虎/Google/TOM"},
    {23, Enc::I, "1",   "re-apply the skin on 完成 (read only)"},
    {24, Enc::T, "0",   "Option10/11 全屏播放/退出程序"},
    {25, Enc::T, "0",   "Option12/13 保留控制栏/全部隐藏"},
    {26, Enc::I, "1",   "Check13 允许使用快捷键"},
    {27, Enc::I, "0",   "Check14 禁用历史记录"},
    {28, Enc::T, "20",  "Text1 最大历史记录数"},
    {29, Enc::I, "0",   "Check15 case-sensitive duplicates"},
    {30, Enc::I, "0",   "Check16 自动播放新加入列表的文件"},
    {31, Enc::I, "0",   "Check17 最小化到托盘"},
    {32, Enc::I, "0",   "Check18 全屏播放使用独占模式"},
    {33, Enc::I, "0",   "Check19 关闭Macromedia默认右键菜单"},
    {34, Enc::I, "0",   "Check20 用\"颜色对话框\"选择滤镜颜色"},
    {35, Enc::I, "1",   "Option14/15/16 自由调整/固定比例/固定尺寸"},
    {36, Enc::T, nullptr, "Text2 fixed ratio width"},
    {37, Enc::T, nullptr, "Text3 fixed ratio height"},
    {38, Enc::T, nullptr, "Text4 fixed size width"},
    {39, Enc::T, nullptr, "Text5 fixed size height"},
    {40, Enc::I, "0",   "Check21 使用空滤镜时自动暂停播放"},
    {41, Enc::T, "1",   "Option17/18 顶部/底部"},
    {42, Enc::L, "10",  "Slider5 鼠标灵敏度"},
    {43, Enc::I, "0",   "Check22 打开混响时自动从头播放"},
    {44, Enc::T, "0",   "Option19/20 当前文件/时钟"},
    {45, Enc::I, "0",   "Check23 全屏后自动降低画面质量"},
    {46, Enc::I, "100", "HScroll2 画中画半透明值"},
    {47, Enc::I, "0",   "Check24 双击列表播放新文件时自动跳过前三帧"},
    {48, Enc::I, "0",   "Check25 禁止自动隐藏全屏控制栏"},
    {49, Enc::I, "0",   "Check26 进入全屏播放时自动显示列表"},
    {50, Enc::I, "0",   "Check27 自定义启动LOGO"},
    {51, Enc::T, nullptr, "Text6 custom splash picture"},
    {52, Enc::I, "0",   "Check28 只允许运行一个程序窗口"},
    {53, Enc::I, "0",   "Check29 允许列表提示文件的完整路径"},
    {54, Enc::I, "0",   "Option21 list highlight style"},
    {55, Enc::T, "9",   "scrScrollBarWidth 垂直滚动条宽度"},
    {56, Enc::T, "12",  "VScroll1 水平滚动条高度"},
    {57, Enc::T, nullptr, "picture of highlight style 5"},
    {58, Enc::I, "0",   "Check31 允许设置列表的对齐方式"},
    {59, Enc::I, "0",   "Check30 默认颜色"},
    {60, Enc::T, "0",   "Option8/9 帧数/秒数"},
    {61, Enc::T, "5",   "Text8 菜单显示记录数"},
    {62, Enc::I, "0",   "Check32 允许使用拖放操作"},
}};
// clang-format on
} // namespace

std::span<const Info> table()
{
    return kTable;
}

// Only 1..kCount are accepted; entry r - 1 holds record r because the table lists the records in
// order with no gaps.
const Info *info(int record)
{
    if (record < 1 || record > kCount)
        return nullptr;
    return &kTable[record - 1];
}

RecordValue factoryValue(const Info &info)
{
    if (!info.factory)
        return {};
    const QString v = QString::fromUtf8(info.factory);
    switch (info.enc) {
    case Enc::I:
        return RecordValue::int16(static_cast<qint16>(v.toInt()));
    case Enc::L:
        return RecordValue::int32(v.toInt());
    case Enc::T:
        return RecordValue::text(v);
    case Enc::None:
        break;
    }
    return {};
}

} // namespace Sets

namespace History {

// Empty paths are ignored. The loop copies from the bottom up so each record is copied before it
// is overwritten: with maximum 3 it copies record 2 to 3, then 1 to 2, then writes the path into
// 1. With no maximum, 0 or 1, nothing moves; records past maximum are not touched, and failed
// writes are not reported.
void add(const QString &file, const QString &path, std::optional<int> maximum)
{
    if (path.isEmpty())
        return;
    if (records::read(file, 1).text() == path)
        return;
    for (int n = maximum.value_or(0) - 1; n >= 1; --n)
        records::write(file, n + 1, records::read(file, n));
    records::write(file, 1, RecordValue::text(path));
}

// Missing records read as "", so the list holds one string for each record number from 1 to
// length.
QStringList entries(const QString &file, int length)
{
    QStringList out;
    for (int n = 1; n <= length; ++n)
        out << records::read(file, n).text();
    return out;
}

} // namespace History
} // namespace orv
