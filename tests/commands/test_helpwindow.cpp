// The help and about window: its lists and texts, the key list against the
// menus as they are really built, and the system figures.
#include "commands/form7.h"
#include "commands/smartmenu.h"
#include "fakehost.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace orv::test {
namespace {

// A system of fixed figures.
class FixedSystem : public SystemInfo {
public:
    QString computerName() const override { return QStringLiteral("box"); }
    QString kernelType() const override { return QStringLiteral("Linux"); }
    QString kernelVersion() const override { return QStringLiteral("6.12.3-amd64"); }
    std::optional<MemoryFigures> memory() const override
    {
        MemoryFigures m;
        m.loadPercent = 25;
        m.physTotalKiB = 4000;
        m.physAvailKiB = 3000;
        return m;
    }
    QStringList drives() const override { return {QStringLiteral("/"), QStringLiteral("/media/cd")}; }
    // Only "/" has figures; "/media/cd" is listed among the drives but answers nullopt, which the
    // figures test uses to show that choosing such a drive keeps the labels as they were. Going by
    // the usedShare and usedWidth checks further down, the first figure acts as the free part and
    // the second as the total, so {250, 1000} reads as 250 free and 75% used.
    std::optional<DiskFigures> disk(const QString &d) const override
    {
        if (d == QLatin1String("/"))
            return DiskFigures{250, 1000};
        return std::nullopt; // no medium
    }
};

TEST(HelpWindow, ListsHoldEveryTopicTipAndQuestionWithText)
{
    EXPECT_EQ(HelpContent::topics().size(), 14);
    EXPECT_EQ(HelpContent::tips().size(), 6);
    EXPECT_EQ(HelpContent::questions().size(), 16);
    EXPECT_EQ(HelpContent::topics().last().title, QStringLiteral("快捷键清单"));
    EXPECT_EQ(HelpContent::questions()[13].title, QStringLiteral("MicromediaFlashPlayer要求。"));
    // The last topic is the key list, whose text is built by keyList() rather than stored with the
    // entry, so only the first 13 topics are held to a non-empty text.
    for (const auto &list : {HelpContent::topics().mid(0, 13), HelpContent::tips(), HelpContent::questions()})
        for (const HelpEntry &e : list)
            EXPECT_FALSE(e.text.isEmpty()) << e.title.toStdString();
}

TEST(HelpWindow, KeyListStatesEveryAcceleratorTheMenusReallyHave)
{
    MenuFixture f;
    // Turning shortcuts on rebuilds the menus, so the key list is checked against the menus as
    // they really stand.
    f.options.set(Sets::Shortcuts, 1); // rebuilds the menus with their keys
    const QString list = HelpContent::keyList();
    int lines = 0;
    for (const SmartMenu *m : {&f.bar, &f.drawing}) {
        // Each id from 1 to 20000 is probed in both the main bar and the drawing bar. An item is
        // expected in the list only when it has both a key and a virtual key.
        for (int id = 1; id <= 20000; ++id) {
            if (m->keyOf(id).isEmpty() || m->virtualKeyOf(id) == 0)
                continue;
            // An expected line is the key text padded with blanks to 18 characters, then the
            // trimmed caption. The newline after it in the check stops one caption from matching
            // only the start of a longer one.
            const QString line = keyText(m->modifiersOf(id), m->virtualKeyOf(id)).leftJustified(18, QLatin1Char(' '))
                                 + m->captionOf(id).trimmed();
            EXPECT_TRUE(list.contains(line + QLatin1Char('\n'))) << line.toStdString();
            ++lines;
        }
    }
    // More than 60 lines must be found, so that a scan which found nothing cannot pass by matching
    // nothing.
    EXPECT_GT(lines, 60);
    // Seven sections, each headed the same way; nothing but keys in between.
    int entries = 0, headers = 0;
    for (const QString &l : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line starting with twelve dashes counts as a section header. Every other non-empty
        // line counts as an entry, so entries equal to lines means the list holds no lines beyond
        // the menu keys.
        if (l.startsWith(QString(12, QLatin1Char('-'))))
            ++headers;
        else
            ++entries;
    }
    EXPECT_EQ(headers, 7);
    EXPECT_EQ(entries, lines);
    EXPECT_TRUE(list.startsWith(QStringLiteral("------------基本操作-------------\n")));
}

TEST(HelpWindow, TopicsShowTheirAnswerOrTheKeyList)
{
    FakeHost host;
    QTemporaryDir dir;
    // The window gets the fake host for its messages, an empty temporary folder as the program
    // folder, and the fixed system figures.
    Form7 w(host, ProgramFolder(dir.path()), std::make_unique<FixedSystem>());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("关于 Orvane（Orvane）"));
    // Until a topic is chosen, the answer pane holds only the indented prompt.
    EXPECT_EQ(w.answerText(), QStringLiteral("             请选择帮助主题"));
    w.chooseTopic(3);
    EXPECT_TRUE(w.answerText().contains(HelpContent::topics()[3].text));
    EXPECT_EQ(w.keyListText(), HelpContent::keyList());
    const QStringList tabs = {QStringLiteral("使用帮助"), QStringLiteral("使用技巧"), QStringLiteral("问题解答"),
                              QStringLiteral("系统信息")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.helpTabs()->tabText(i), tabs[i]);
    // The tips list and its text pane are found by object name. Setting the row is enough to fill
    // Text2 with that tip's text.
    auto *tips = w.findChild<QListWidget *>(QStringLiteral("List2"));
    tips->setCurrentRow(2);
    EXPECT_TRUE(w.findChild<QWidget *>(QStringLiteral("Text2"))->property("plainText").toString().contains(
        HelpContent::tips()[2].text));
}

TEST(HelpWindow, OneWindowSwitchesFaces)
{
    FakeHost host;
    QTemporaryDir dir;
    Form7 w(host, ProgramFolder(dir.path()), std::make_unique<FixedSystem>());
    // openFace turns the tab sets of the one window on and off in place; no second window is made.
    w.openFace(Form7::Face::Help);
    EXPECT_TRUE(w.helpTabs()->isVisible());
    w.openFace(Form7::Face::About);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.helpTabs()->isVisible());
    EXPECT_TRUE(w.aboutTabs()->isVisible());
    // The readme is looked for beside the program.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdReadme")), Qt::LeftButton);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, QStringLiteral("文件未找到！"));
    EXPECT_EQ(host.messages[0].title, QStringLiteral("意外错误"));
}

TEST(HelpWindow, SystemFiguresAndTheirForms)
{
    FakeHost host;
    QTemporaryDir dir;
    Form7 w(host, ProgramFolder(dir.path()), std::make_unique<FixedSystem>());
    EXPECT_EQ(w.field("lblComputer"), QStringLiteral("box"));
    // Kernel version "6.12.3-amd64" is shown as "6.12": only major and minor are kept.
    EXPECT_EQ(w.field("lblOS"), QStringLiteral("Linux(6.12)"));
    EXPECT_EQ(w.field("lblMemLoad"), QStringLiteral("25 % 已用"));
    EXPECT_EQ(w.field("lblPhysAvail"), QStringLiteral("3000 KByte"));
    // 75% is the used share of "/": (1000 − 250) / 1000.
    EXPECT_EQ(w.field("lblDiskShare"), QStringLiteral("75%"));
    EXPECT_EQ(w.field("lblDiskFree"), QStringLiteral("250"));
    // A drive without a medium leaves the last figures.
    w.chooseDrive(QStringLiteral("/media/cd"));
    EXPECT_EQ(w.field("lblDiskFree"), QStringLiteral("250"));
    EXPECT_FALSE(w.field("lblTime").isEmpty());
    EXPECT_TRUE(w.field("lblDate").contains(QStringLiteral(", ")));

    const struct {
        int bits, planes;
        const char *text;
    } depths[] = {{1, 1, "1 位/2 黑白模式 ( 不会吧!!)"}, {1, 4, "4 位/16 色"}, {1, 2, ""}, {8, 1, "8 位/256 色"},
                  {16, 1, "真彩色16位/65,000 色"},      {24, 1, "未知模式"},  {32, 1, "真彩色32位/16,000,000 色"}};
    for (const auto &d : depths)
        EXPECT_EQ(SystemText::colourDepth(d.bits, d.planes), QString::fromUtf8(d.text)) << d.bits;
    // (3 − 1) / 3 = 0.6666…, shown as "66.66": cut at two decimals, not rounded to 66.67. A whole
    // share such as {0, 3} shows as "100" with no decimals.
    EXPECT_EQ(SystemText::usedShare({1, 3}), QStringLiteral("66.66"));
    EXPECT_EQ(SystemText::usedShare({0, 3}), QStringLiteral("100"));
    // (4 − 1) / 4 of a width of 100 gives 75.
    EXPECT_EQ(SystemText::usedWidth({1, 4}, 100), 75);
}

TEST(HelpWindow, ProcFiguresComeFromTheirFiles)
{
    QTemporaryDir proc;
    QDir().mkpath(proc.filePath(QStringLiteral("sys/kernel")));
    QDir().mkpath(proc.filePath(QStringLiteral("self")));
    // The QFile closes when the lambda returns, so each file is fully written before
    // ProcSystemInfo reads it.
    auto put = [&](const char *name, const QByteArray &text) {
        QFile f(proc.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Load is (8000 − 2000) / 8000 = 75%, taken from MemAvailable, not MemFree. SwapFree 512
    // becomes the free swap.
    put("meminfo", "MemTotal:  8000 kB\nMemFree: 100 kB\nMemAvailable:  2000 kB\nSwapTotal: 1024 kB\nSwapFree: 512 kB\n");
    // VmSize of this process, 1000, is taken off the virtual total to give the free virtual
    // figure.
    put("self/status", "Name: x\nVmSize:  1000 kB\n");
    put("sys/kernel/hostname", "machine\n");
    // The proc pseudo-mount is left out of the drives. The "\040" in a mount path is decoded to a
    // blank.
    put("mounts", "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sdb1 /media/my\\040disk vfat rw 0 0\n");
    ProcSystemInfo info(proc.path());
    EXPECT_EQ(info.computerName(), QStringLiteral("machine"));
    const auto m = info.memory();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->loadPercent, 75);
    EXPECT_EQ(m->physAvailKiB, 2000);
    EXPECT_EQ(m->swapAvailKiB, 512);
    EXPECT_EQ(m->virtAvailKiB, m->virtTotalKiB - 1000);
    EXPECT_EQ(info.drives(), (QStringList{QStringLiteral("/"), QStringLiteral("/media/my disk")}));
    // The same object reads the file again on each call, so unreadable figures give no memory
    // figures at all.
    put("meminfo", "garbage");
    EXPECT_FALSE(info.memory());
}

} // namespace
} // namespace orv::test
