/*
 * Exercises swfpeel, which finds a Flash movie inside a projector file and writes it out as .swf.
 * The tests cover extractMovie's scanning rules on crafted bytes, exeFilesIn and targetFor for the
 * folder listing, runConversion's message and focus sequence, runCli's exit codes, and the Form1
 * window's list, hint label and validation. FakeUi and RecordingForm record each message instead
 * of showing it, so whole sequences can be compared. The projector test is built only when
 * STUB_FILE is defined; it puts a real stub in front of a movie and its trailer.
 */
#include "testfolder.h"
#include "swfwriter.h"
#include "tools/swfpeel/cli.h"
#include "tools/swfpeel/mainwindow.h"
#include "tools/swfpeel/session.h"
#ifdef STUB_FILE
#include "tools/projector/trailer.h"
#endif

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::readFile;
using orv::test::writeFile;
using namespace orv::swfpeel;
using orv::test::SwfWriter;

namespace {

// One recorded message box. Equality over all three fields lets whole lists of boxes be compared
// in one assertion.
struct Message {
    Ui::Icon icon;
    QString caption, text;
    bool operator==(const Message &o) const { return icon == o.icon && caption == o.caption && text == o.text; }
};

struct FakeUi : Ui {
    QList<Message> messages;
    // Names of the controls that received focus, in order, spelled as the window's control names.
    QStringList focus;
    void showMessage(Icon icon, const QString &caption, const QString &text) override { messages.append({icon, caption, text}); }
    void focusList() override { focus << "List1"; }
    void focusTarget() override { focus << "Text2"; }
};

// The window with its message boxes recorded instead of shown.
class RecordingForm : public Form1 {
public:
    QList<Message> messages;
    void showMessage(Icon icon, const QString &caption, const QString &text) override { messages.append({icon, caption, text}); }
};

QByteArray bytes(const char *s, size_t n)
{
    // Drops the terminating NUL that sizeof counts, while keeping embedded zero bytes that a
    // C-string constructor would stop at.
    return QByteArray(s, qsizetype(n) - 1);
}
// Works only on string literals or arrays; on a pointer, sizeof would give the pointer's size.
#define B(s) bytes(s, sizeof(s))

} // namespace

TEST(SwfpeelFind, RulesOnCraftedBytes)
{
    // As the expectations show, under Flash5 a failed partial match consumes the bytes it
    // examined, and signatures that directly follow one another are skipped. The first acceptable
    // FWS wins. Under FlashMx the last acceptable CWS wins. Letter case must match exactly.
    struct Case {
        const char *name;
        QByteArray data;
        Rule rule;
        QByteArray expected; // empty: not found
    } cases[] = {
        {"plain occurrence", B("MZ..FWS\x06" "body"), Rule::Flash5, B("FWS\x06" "body")},
        {"F F W S: the second F is used up by the failed attempt", B("xxFFWS\x06" "body"), Rule::Flash5, QByteArray()},
        {"F W F W S: likewise", B("FWFWS\x06" "body"), Rule::Flash5, QByteArray()},
        {"next attempt starts after the failing byte", B("FFWSFWS\x07" "z"), Rule::Flash5, B("FWS\x07" "z")},
        {"FWS followed by FWS: both skipped", B("FWS\x05" "FWS\x06" "abFWS\x08" "tail"), Rule::Flash5, B("FWS\x08" "tail")},
        {"a run of three skipped", B("FWS\x05" "FWS\x06" "FWS\x07" "z"), Rule::Flash5, QByteArray()},
        {"first FWS", B("aFWS\x06" "one-CWS\x07" "two-CWS\x08" "three"), Rule::Flash5, B("FWS\x06" "one-CWS\x07" "two-CWS\x08" "three")},
        {"last CWS", B("aFWS\x06" "one-CWS\x07" "two-CWS\x08" "three"), Rule::FlashMx, B("CWS\x08" "three")},
        {"last acceptable CWS, a rejected pair after it", B("CWS\x07" "aCWS\x07" "CWS\x08"), Rule::FlashMx, B("CWS\x07" "aCWS\x07" "CWS\x08")},
        {"signature as the very last bytes", B("abcFWS"), Rule::Flash5, B("FWS")},
        {"letter case matters", B("fws\x06 cws\x07"), Rule::Flash5, QByteArray()},
        {"no CWS for the MX rule", B("FWS\x06"), Rule::FlashMx, QByteArray()},
        {"empty file", QByteArray(), Rule::Flash5, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The result runs from the chosen signature to the end of the data, trailing signatures
        // included; it is empty when none qualifies.
        EXPECT_EQ(extractMovie(c.data, c.rule), c.expected);
    }
}

// Only regular files ending in .exe, in any letter case, are listed, sorted by name. The folder
// sub.exe, the bare name exe and e.exe.bak are left out.
TEST(SwfpeelFolder, ListsExeFilesOfAnyCase)
{
    QTemporaryDir dir;
    for (const char *name : {"b.EXE", "a.exe", "c.Exe", "d.txt", "e.exe.bak", "exe"})
        writeFile(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("sub.exe");
    const QString f = dir.path();
    EXPECT_EQ(exeFilesIn(f), (QStringList{f + "/a.exe", f + "/b.EXE", f + "/c.Exe"}));
    // A folder given with its separator gets no second one.
    EXPECT_EQ(exeFilesIn(f + "/").first(), f + "/a.exe");
    EXPECT_TRUE(exeFilesIn(QString()).isEmpty());
    EXPECT_TRUE(exeFilesIn(dir.filePath("sub.exe")).isEmpty());
    // The extension is replaced, whatever its case, by lowercase .swf in the same folder.
    EXPECT_EQ(targetFor(f + "/b.EXE"), f + "/b.swf");
}

TEST(SwfpeelChecks, MessagesAroundAConversion)
{
    QTemporaryDir dir;
    const QByteArray movie = SwfWriter(6).fws();
    const QString good = writeFile(dir.filePath("good.exe"), QByteArray("MZ stub ") + movie);
    const QString none = writeFile(dir.filePath("none.exe"), QByteArray("MZ no movie"));
    // A conversion that finds a movie shows start then done, and one that finds nothing shows
    // start then failed. All three boxes carry the Information icon.
    const Message start{Ui::Icon::Information, msg::kStartCaption, msg::kStart};
    const Message done{Ui::Icon::Information, msg::kDoneCaption, msg::kDone};
    const Message failed{Ui::Icon::Information, msg::kFailedCaption, msg::kFailed};
    // Target checks run before the start box. A missing target sends focus to the list. A target
    // that isn't lowercase .swf, or is shorter than that suffix, sends focus to the target field.
    // Both kinds show kAppTitle with no icon.
    struct Case {
        const char *name;
        QString source, text2;
        QList<Message> messages;
        QStringList focus;
        bool ok;
    } cases[] = {
        {"no target", good, QString(), {{Ui::Icon::None, msg::kAppTitle, msg::kNoFile}}, {"List1"}, false},
        {"capitals refused", good, dir.filePath("out.SWF"), {{Ui::Icon::None, msg::kAppTitle, msg::kNotSwf}}, {"Text2"}, false},
        {"too short", good, QStringLiteral("sw"), {{Ui::Icon::None, msg::kAppTitle, msg::kNotSwf}}, {"Text2"}, false},
        {"converted", good, dir.filePath("good.swf"), {start, done}, {}, true},
        {"no signature", none, dir.filePath("none.swf"), {start, failed}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeUi ui;
        // Flash5 is the right rule here because the good file holds an FWS movie behind its stub
        // text.
        EXPECT_EQ(runConversion(Rule::Flash5, c.source, c.text2, ui), c.ok);
        EXPECT_EQ(ui.messages, c.messages);
        EXPECT_EQ(ui.focus, c.focus);
    }
    // The written file equals the movie exactly, since the movie runs to the end of the source.
    EXPECT_EQ(readFile(dir.filePath("good.swf")), movie);
    // A failed search writes no target file.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.swf")));

    // A file error: its description, then the failure box.
    FakeUi ui;
    // A missing source gives three boxes. The middle one is a Warning whose text is the error
    // prefix plus a non-empty description, and the last is the usual failure box.
    EXPECT_FALSE(runConversion(Rule::Flash5, dir.filePath("gone.exe"), dir.filePath("gone.swf"), ui));
    ASSERT_EQ(ui.messages.size(), 3);
    EXPECT_EQ(ui.messages[1].icon, Ui::Icon::Warning);
    EXPECT_EQ(ui.messages[1].caption, msg::kErrorCaption);
    EXPECT_TRUE(ui.messages[1].text.startsWith(msg::kErrorPrefix));
    EXPECT_GT(ui.messages[1].text.size(), msg::kErrorPrefix.size());
    EXPECT_EQ(ui.messages[2], failed);
}

// The input holds a CWS movie, so only --flashmx finds it. A wrong rule, a capital .SWF target, a
// missing source and an unknown option each give exit code 1 and some text on the error stream.
TEST(SwfpeelCli, ExitCodes)
{
    QTemporaryDir dir;
    const QString in = writeFile(dir.filePath("p.exe"), QByteArray("stub CWS\x0A") + "data");
    struct Case {
        QStringList args;
        int code;
    } cases[] = {
        {{"--flashmx", in, dir.filePath("p.swf")}, 0},
        {{"--flash5", in, dir.filePath("q.swf")}, 1},
        {{"--flashmx", in, dir.filePath("p.SWF")}, 1},
        {{"--flashmx", dir.filePath("missing.exe"), dir.filePath("m.swf")}, 1},
        {{"--flash6", in, dir.filePath("p.swf")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString o, e;
        QTextStream out(&o), err(&e);
        EXPECT_EQ(runCli(c.args, out, err), c.code);
        if (c.code != 0) {
            EXPECT_FALSE(e.isEmpty());
        }
    }
    // The output starts at the signature and leaves out the stub text before it.
    EXPECT_EQ(readFile(dir.filePath("p.swf")), QByteArray("CWS\x0A") + "data");
    // The failed --flash5 search left no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("q.swf")));
}

TEST(SwfpeelWindow, TypingEmptiesTheListAndEnterFillsIt)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("one.exe"), "x");
    writeFile(dir.filePath("two.EXE"), "x");
    RecordingForm w;
    // The field starts one character longer than the folder path, so a single Backspace leaves
    // exactly the path.
    w.Text1()->setText(dir.path() + "x");
    w.fillList(dir.path());
    ASSERT_EQ(w.List1()->count(), 2);
    // Any edit to the folder field clears the list; it refills only when Return is pressed.
    QTest::keyClick(w.Text1(), Qt::Key_Backspace);
    EXPECT_EQ(w.List1()->count(), 0);
    EXPECT_EQ(w.Text1()->text(), dir.path());
    QTest::keyClick(w.Text1(), Qt::Key_Return);
    ASSERT_EQ(w.List1()->count(), 2);

    // Picking a row proposes the movie's path.
    w.List1()->setCurrentRow(1);
    // Row 1 is two.EXE in name order, and its proposed target takes lowercase .swf.
    EXPECT_EQ(w.Text2()->text(), dir.path() + "/two.swf");
    w.Text2()->setText(dir.path() + "/two.SWF");
    // The button applies the same lowercase-.swf check as runConversion, so exactly one kNotSwf
    // box is recorded.
    w.Command2()->click();
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_EQ(w.messages[0].text, msg::kNotSwf);
}

TEST(SwfpeelWindow, HintFollowsTheMouse)
{
    RecordingForm w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Before any mouse movement the label holds the welcome text.
    EXPECT_EQ(w.Label3()->text(), msg::kWelcome);
    const struct {
        QWidget *control;
        QString hint;
    } cases[] = {
        {w.Command3(), QStringLiteral("浏览文件夹")},
        {w.Command4(), QStringLiteral("退出程序")},
        {w.List1()->viewport(), QStringLiteral("选择需要转换的文件 (注意：不要对非Flash EXE文件进行操作)")},
        {w.Command1(), QStringLiteral("若需要转换的EXE源文件是由 Flash5/6 生成的，则选择此项")},
        {w.Command2(), QStringLiteral("若需要转换的EXE源文件是由 Flash7(MX2004) 生成的，则选择此项")},
        {w.Text1(), QStringLiteral("输入源文件所在的文件夹")},
        {w.Text2(), QStringLiteral("提取出来的新文件的地址")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        // Hovering a control puts its hint into Label3. For the list, the viewport is the widget
        // that receives the move.
        QTest::mouseMove(c.control, QPoint(3, 3));
        EXPECT_EQ(w.Label3()->text(), c.hint);
        // The free area below the buttons clears it.
        QTest::mouseMove(&w, QPoint(w.width() - 5, w.height() - 5));
        EXPECT_EQ(w.Label3()->text(), QString());
    }
    // The exit button also carries its hint as a tooltip.
    EXPECT_EQ(w.Command4()->toolTip(), QStringLiteral("退出程序"));
}

#ifdef STUB_FILE
TEST(SwfpeelProjector, SwfwrapProjectorsGiveTheMovieAndTrailer)
{
    const QByteArray stub = readFile(QStringLiteral(STUB_FILE));
    ASSERT_FALSE(stub.isEmpty());
    SwfWriter w(6, 100, 100, 12, 1);
    w.showFrame();
    for (const QByteArray &movie : {w.fws(), w.cws()}) {
        const bool compressed = movie.startsWith("CWS");
        SCOPED_TRACE(compressed ? "CWS" : "FWS");
        // The trailer is built from the movie's length and placed after the movie, as a projector
        // file has it.
        const QByteArray trailer = projector::trailer(uint32_t(movie.size()));
        const QByteArray file = stub + movie + trailer;
        // The scan keeps everything after the signature, so the trailer is part of the result.
        EXPECT_EQ(extractMovie(file, compressed ? Rule::FlashMx : Rule::Flash5), movie + trailer);
        // The other rule finds nothing in the stub.
        EXPECT_EQ(extractMovie(file, compressed ? Rule::Flash5 : Rule::FlashMx), QByteArray());
    }
}
#endif
