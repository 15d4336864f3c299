// The settings dialog and the wizard against a program folder of their own:
// every change must reach its record at once and the controls must always
// show what the option store holds.
#include "commands/form3.h"
#include "commands/form6.h"
#include "fakehost.h"
#include "platform/filewrite.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace orv::test {
namespace {

// Builds a throwaway program folder, an option store backed by DATA/SETS.OVDATE inside it, a fake
// host and the dialog under test. The members are built in declaration order, so dir exists before
// folder, sets and options take its path, and form is created last, in the constructor.
struct SettingsFixture {
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    QString sets = dir.path() + QStringLiteral("/DATA/SETS.OVDATE");
    Options options{sets};
    FakeHost host;
    std::unique_ptr<Form3> form;

    SettingsFixture()
    {
        // The DATA subfolder is made before the dialog exists, so the sets file and the colour
        // file inside it can be created by the first write.
        QDir().mkpath(dir.filePath(QStringLiteral("DATA")));
        // The host is pointed at this folder before Form3 is built, so the dialog and the host
        // share one folder for the whole test.
        host.folder = &folder;
        form = std::make_unique<Form3>(options, host, folder);
    }
    template <typename W>
    W *find(const char *name) const
    {
        // Looks a child up by its object name. findChild gives null when no widget of that type
        // and name exists, which is why the tests assert before using the result.
        return form->findChild<W *>(QLatin1String(name));
    }
    // Reads the record straight from the file rather than from the option store, so each check
    // proves the value reached disk and not just memory.
    RecordValue record(int r) const { return records::read(sets, r); }
};

TEST(SettingsDialog, EveryTickBoxWritesItsRecordAtOnce)
{
    SettingsFixture f;
    // Each box owns one record, and the numbers do not follow the box names: Check5 writes record
    // 4, and Check31 writes 58 while Check30 writes 59.
    const struct {
        const char *name;
        int record;
    } ticks[] = {
        {"Check1", 6},   {"Check2", 7},   {"Check3", 11},  {"Check4", 12},  {"Check5", 4},   {"Check6", 14},
        {"Check7", 15},  {"Check8", 16},  {"Check9", 19},  {"Check10", 20}, {"Check11", 21}, {"Check12", 17},
        {"Check13", 26}, {"Check14", 27}, {"Check15", 29}, {"Check16", 30}, {"Check17", 31}, {"Check18", 32},
        {"Check19", 33}, {"Check20", 34}, {"Check21", 40}, {"Check22", 43}, {"Check23", 45}, {"Check24", 47},
        {"Check25", 48}, {"Check26", 49}, {"Check27", 50}, {"Check28", 52}, {"Check29", 53}, {"Check30", 59},
        {"Check31", 58}, {"Check32", 62},
    };
    // On an empty file every box starts unticked. Ticking must store int16 1 and make the store
    // report the record as ticked. Unticking must store int16 0 rather than leave the record as it
    // was.
    for (const auto &t : ticks) {
        // The box name appears in any failure message from this iteration.
        SCOPED_TRACE(t.name);
        auto *c = f.find<QCheckBox>(t.name);
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->isChecked());
        c->setChecked(true);
        EXPECT_EQ(f.record(t.record), RecordValue::int16(1));
        EXPECT_TRUE(f.options.ticked(t.record));
        c->setChecked(false);
        EXPECT_EQ(f.record(t.record), RecordValue::int16(0));
    }
}

TEST(SettingsDialog, OptionsSlidersAndSpinnersWriteTheirEncodings)
{
    SettingsFixture f;
    // Several buttons share a record and differ only in what they write: Option3 and Option5 store
    // 1 and 3 in record 5, and Option7 and Option6 store 1 and 0 in record 13. Some records hold
    // the text "0" or "1" instead of an int16.
    const struct {
        const char *name;
        int record;
        RecordValue stored;
    } choices[] = {
        {"Option3", 5, RecordValue::int16(1)},         {"Option5", 5, RecordValue::int16(3)},
        {"Option7", 13, RecordValue::int16(1)},        {"Option6", 13, RecordValue::int16(0)},
        {"Option9", 60, RecordValue::text("1")},       {"Option11", 24, RecordValue::text("1")},
        {"Option13", 25, RecordValue::text("1")},      {"Option16", 35, RecordValue::int16(3)},
        {"Option17", 41, RecordValue::text("0")},      {"Option20", 44, RecordValue::text("1")},
        {"Option21(4)", 54, RecordValue::int16(4)},
    };
    for (const auto &c : choices) {
        SCOPED_TRACE(c.name);
        auto *r = f.find<QRadioButton>(c.name);
        ASSERT_TRUE(r);
        // A disabled button ignores click(), and the dialog disables some of these depending on
        // other boxes (Option6 follows Check5). Each one is enabled first, so the check does not
        // depend on that state.
        r->setEnabled(true);
        (r)->click();
        EXPECT_EQ(f.record(c.record), c.stored);
    }
    // The stored value is the slider's own value, but its width differs by record: Slider5 and
    // Slider4(1) store int32, the others int16.
    const struct {
        const char *name;
        int record, value;
        RecordValue stored;
    } sliders[] = {
        {"Slider1", 1, 40, RecordValue::int16(40)},   {"Slider2", 2, 180, RecordValue::int16(180)},
        {"Slider3", 3, 7, RecordValue::int16(7)},     {"HScroll1", 18, 150, RecordValue::int16(150)},
        {"HScroll2", 46, 55, RecordValue::int16(55)}, {"Slider5", 42, 60, RecordValue::int32(60)},
        {"Slider4(1)", 9, 200, RecordValue::int32(200)},
    };
    for (const auto &s : sliders) {
        SCOPED_TRACE(s.name);
        auto *w = f.find<QSlider>(s.name);
        ASSERT_TRUE(w);
        w->setValue(s.value);
        EXPECT_EQ(f.record(s.record), s.stored);
    }
    // These minimums put the values above in range: 40 is above Slider1's 10 and 180 is above
    // Slider2's 100.
    EXPECT_EQ(f.find<QSlider>("Slider1")->minimum(), 10);
    EXPECT_EQ(f.find<QSlider>("Slider2")->minimum(), 100);
    // The spinner's value is stored as text, so 20 becomes the text "20" in record 56.
    f.find<QSpinBox>("Text7")->setValue(20);
    EXPECT_EQ(f.record(56), RecordValue::text("20"));
    // QSpinBox clamps 99 to its maximum before reporting the change, so record 55 only ever sees
    // the clamped value, here 32.
    f.find<QSpinBox>("txtScrollBarWidth")->setValue(99); // clamped by the spinner
    EXPECT_EQ(f.record(55), RecordValue::text("32"));
    // The "100%" buttons put their sliders at the maximum.
    (f.find<QPushButton>("cmdFull0"))->click();
    // Slider1 was left at 40 by the loop. The button moves it to 100, which is therefore Slider1's
    // maximum, and the move is written like any other slider change.
    EXPECT_EQ(f.record(1), RecordValue::int16(100));
}

TEST(SettingsDialog, ControlsFollowChangesMadeElsewhere)
{
    SettingsFixture f;
    // The store tells the dialog about changes made through it, so the box follows without
    // anything being done to the dialog itself.
    f.options.set(Sets::Shortcuts, 1); // the menu's shortcut switch
    EXPECT_TRUE(f.find<QCheckBox>("Check13")->isChecked());
    // Value 3 selects Option5, the same button that writes int16 3 into record 5 in the choices
    // test, and Option4 is left unselected.
    f.options.set(Sets::PipSize, 3);
    EXPECT_TRUE(f.find<QRadioButton>("Option5")->isChecked());
    EXPECT_FALSE(f.find<QRadioButton>("Option4")->isChecked());
    // A text record appears in its box exactly as stored.
    f.options.set(Sets::HistoryLength, QStringLiteral("12"));
    EXPECT_EQ(f.find<QLineEdit>("Text1")->text(), QStringLiteral("12"));
    // Built-in states of an empty file.
    EXPECT_EQ(f.find<QSlider>("Slider3")->value(), 100);
    EXPECT_TRUE(f.find<QRadioButton>("Option14")->isChecked());
    EXPECT_TRUE(f.find<QRadioButton>("Option18")->isChecked());
    // Record 13 has no stored value, so neither of its two buttons is selected; no default is
    // picked between them.
    EXPECT_FALSE(f.find<QRadioButton>("Option6")->isChecked());
    EXPECT_FALSE(f.find<QRadioButton>("Option7")->isChecked());
}

TEST(SettingsDialog, ResumeAndNoSaveExcludeEachOther)
{
    SettingsFixture f;
    // Check5 owns record 4 and Check4 owns record 12, as in the tick table.
    auto *noSave = f.find<QCheckBox>("Check5");
    auto *resume = f.find<QCheckBox>("Check4");
    noSave->setChecked(true);
    // While Check5 is ticked, Option6, one of the two buttons of record 13, is disabled.
    EXPECT_FALSE(f.find<QRadioButton>("Option6")->isEnabled());
    resume->setChecked(true);
    // Ticking resume clears noSave and writes 0 to record 4 at once, and Option6 becomes usable
    // again.
    EXPECT_FALSE(noSave->isChecked());
    EXPECT_EQ(f.record(4), RecordValue::int16(0));
    EXPECT_TRUE(f.find<QRadioButton>("Option6")->isEnabled());
    noSave->setChecked(true);
    // The rule holds both ways: ticking noSave now clears resume and writes 0 to record 12.
    EXPECT_FALSE(resume->isChecked());
    EXPECT_EQ(f.record(12), RecordValue::int16(0));
}

TEST(SettingsDialog, NumberBoxesTakeDigitsAndKeepTheMenuCountWithinTheMaximum)
{
    SettingsFixture f;
    // Text1 writes record 28 and Text8 writes record 61, and the count in Text8 may not exceed the
    // maximum in Text1.
    auto *maximum = f.find<QLineEdit>("Text1");
    auto *count = f.find<QLineEdit>("Text8");
    maximum->selectAll();
    // The x is refused and only the digit stays, so typing "x5" over the selection leaves "5".
    QTest::keyClicks(maximum, QStringLiteral("x5"));
    EXPECT_EQ(maximum->text(), QStringLiteral("5"));
    EXPECT_EQ(f.record(28), RecordValue::text("5"));
    count->selectAll();
    // 9 exceeds the maximum of 5, so the box and record 61 both take 5.
    QTest::keyClicks(count, QStringLiteral("9"));
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    EXPECT_EQ(f.record(61), RecordValue::text("5"));
    // Lowering the maximum pulls the count down with it.
    maximum->selectAll();
    // Typing 3 over the selected maximum writes record 28 and then pulls the count from 5 down to
    // 3.
    QTest::keyClick(maximum, Qt::Key_3);
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    EXPECT_EQ(f.record(61), RecordValue::text("3"));
    // An emptied box reads as 0.
    maximum->selectAll();
    // Record 28 reads 0, and the count, capped by the new maximum, falls to 0 as well.
    QTest::keyClick(maximum, Qt::Key_Backspace);
    EXPECT_EQ(f.record(28), RecordValue::text("0"));
    EXPECT_EQ(f.record(61), RecordValue::text("0"));
    // The history boxes are usable only while the history is on.
    f.find<QCheckBox>("Check14")->setChecked(true);
    // Check14 is the box that sets NoHistory (see the failed-write test), so ticking it has
    // disabled Text1.
    EXPECT_FALSE(maximum->isEnabled());
}

TEST(SettingsDialog, SizingBoxesAndTheFallbackOnClosing)
{
    SettingsFixture f;
    // Text2 writes record 36. It is usable only once Option15 is chosen, and under that choice
    // Text4 stays disabled.
    auto *w = f.find<QLineEdit>("Text2");
    EXPECT_FALSE(w->isEnabled());
    (f.find<QRadioButton>("Option15"))->click();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(f.find<QLineEdit>("Text4")->isEnabled());
    QTest::keyClicks(w, QStringLiteral("0"));
    EXPECT_EQ(w->text(), QStringLiteral("1")); // "0" becomes "1"
    // Typed after the "1", the 6 is kept and the a dropped, so the box reads "16" and that text is
    // stored in record 36.
    QTest::keyClicks(w, QStringLiteral("6a"));
    EXPECT_EQ(f.record(36), RecordValue::text("16"));
    // The height is missing: closing falls back to free sizing.
    f.form->finish();
    // Option15 had stored 2 in record 35. Because Text3 is still empty, finish put 1 back,
    // selected Option14, disabled Text2 and hid the dialog.
    EXPECT_EQ(f.record(35), RecordValue::int16(1));
    EXPECT_TRUE(f.find<QRadioButton>("Option14")->isChecked());
    EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(f.form->isVisible());

    (f.find<QRadioButton>("Option15"))->click();
    // With a digit in Text3 the fallback does not apply, so finishing keeps Option15's value, 2,
    // in record 35. Option16 writes 3 to the same record, per the choices test.
    QTest::keyClicks(f.find<QLineEdit>("Text3"), QStringLiteral("9"));
    f.form->finish();
    EXPECT_EQ(f.record(35), RecordValue::int16(2));
}

TEST(SettingsDialog, ClosingReappliesTheSkinWhenRecord23Says)
{
    SettingsFixture f;
    f.form->finish();
    // Nothing is in record 23 yet, so finishing does not reload the skin.
    EXPECT_FALSE(f.host.calls.contains(QStringLiteral("loadSkin Classic.skin")));
    // The flag is written straight to the file, bypassing the option store. Closing the shown
    // dialog then reloads the skin and only hides the dialog.
    records::write(f.sets, Sets::ReapplySkin, RecordValue::int16(1));
    f.form->show();
    f.form->close(); // the close box is "完成"
    EXPECT_TRUE(f.host.calls.contains(QStringLiteral("loadSkin Classic.skin")));
    EXPECT_FALSE(f.form->isVisible());
}

TEST(SettingsDialog, PagesOpenFromTheMenuAndTheListOrder)
{
    SettingsFixture f;
    auto *list = f.find<QListWidget>("lstPages");
    // The list has eight rows, but rows and page indices are not the same numbers;
    // SettingsPages::rowOf maps a page to its row.
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("列表设置"));
    // The pages are opened in the menu's order, and each time both the current page and the
    // selected list row must follow.
    for (int page : {0, 1, 2, 3, 7, 4}) {
        f.form->openDialog(page);
        EXPECT_EQ(f.form->currentPage(), page);
        EXPECT_EQ(list->currentRow(), SettingsPages::rowOf(page));
    }
    // Opening the dialog asks the host to hide Form4.
    EXPECT_TRUE(f.host.calls.contains(QStringLiteral("hideForm4")));
    // Choosing a row switches the page through the reverse mapping: row 7 shows page 6.
    list->setCurrentRow(7);
    EXPECT_EQ(f.form->currentPage(), 6);
}

TEST(SettingsDialog, MenuItemsOpenTheirOwnPages)
{
    MenuFixture f;
    f.commands.RebuildMenus();
    const struct {
        const char *key;
        int page;
    } items[] = {{"keyTools21", 0}, {"keyTools22", 1}, {"keyTools23", 2},
                 {"keyTools24", 3}, {"keyTools25", 7}, {"keyTools26", 4}};
    // Calls are cleared before each click, so the list holds only the request that item made, for
    // example openSettings 7 for keyTools25.
    for (const auto &i : items) {
        f.host.calls.clear();
        f.click(QLatin1String(i.key));
        EXPECT_EQ(f.host.calls, QStringList{QStringLiteral("openSettings %1").arg(i.page)}) << i.key;
    }
    // A second Form3 on the menu fixture's store and folder checks that those same pages open
    // directly.
    Form3 form(f.options, f.host, f.folder);
    for (const auto &i : items) {
        form.openDialog(i.page);
        EXPECT_EQ(form.currentPage(), i.page);
    }
    // Escape is "完成" too: hidden, not destroyed.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST(SettingsDialog, OpeningFromTheButtonHandlesOnTopAndTheFilterDisplay)
{
    SettingsFixture f;
    // Both flags are set on the fake host, so the test can see openDialog clear the on-top state
    // and hide the slider that depends on the filter.
    f.host.onTop = true;
    f.host.filter = true;
    // A stored opacity of 200 out of 255 becomes a window opacity of about 0.78.
    f.options.set(Sets::SettingsOpacity, 200);
    // Opening with -1, as the button does, turns off the host's on-top state. With the filter
    // display on, it also hides Slider2.
    f.form->openDialog(-1);
    EXPECT_FALSE(f.host.onTop);
    EXPECT_FALSE(f.find<QSlider>("Slider2")->isVisibleTo(f.form.get()));
    EXPECT_NEAR(f.form->windowOpacity(), 200 / 255.0, 0.01);
    f.host.filter = false;
    f.form->openDialog(-1);
    // With the filter off, reopening and selecting page 0 shows Slider2 again, so its visibility
    // is decided anew on each opening.
    f.form->selectPage(0);
    EXPECT_TRUE(f.find<QSlider>("Slider2")->isVisibleTo(f.form.get()));
    // The movie's alpha is applied, or its absence reported.
    f.host.movie = f.dir.filePath(QStringLiteral("gone.swf"));
    f.form->openDialog(-1);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_TRUE(f.host.messages[0].text.contains(f.host.movie));
    EXPECT_EQ(f.host.messages[0].title, QStringLiteral("消息"));
}

TEST(SettingsDialog, HighlightStylesShowTheirColourBoxes)
{
    SettingsFixture f;
    f.form->show();
    f.form->selectPage(7);
    // isVisibleTo asks whether the widget would show within the dialog, so the result depends only
    // on the page and the style, not on the window being on screen.
    auto shown = [&](const char *name) { return f.find<QWidget>(name)->isVisibleTo(f.form.get()); };
    // For styles 0 to 5, each row gives which of picColour0 to picColour3 and cmdPicture must be
    // visible. Style 2, for example, shows picColour0 and picColour3 only, and style 5 shows only
    // the picture button.
    const struct {
        int style;
        bool selected, g1, g2, border, picture;
    } rows[] = {
        {0, true, false, false, false, false}, {1, false, false, false, false, false},
        {2, true, false, false, true, false},  {3, false, true, true, false, false},
        {4, false, true, true, false, false},  {5, false, false, false, false, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.style);
        f.host.calls.clear();
        // The name is built from the style, so style 2 finds "Option21(2)". The temporary byte
        // array lives until the end of the statement, which is long enough for find.
        f.find<QRadioButton>(QStringLiteral("Option21(%1)").arg(r.style).toLatin1().constData())->click();
        EXPECT_EQ(f.record(54), RecordValue::int16(r.style));
        EXPECT_EQ(shown("picColour0"), r.selected);
        EXPECT_EQ(shown("picColour1"), r.g1);
        EXPECT_EQ(shown("picColour2"), r.g2);
        EXPECT_EQ(shown("picColour3"), r.border);
        // picColour4 is visible under every style, and every click asks the host to reapply the
        // list colours.
        EXPECT_TRUE(shown("picColour4"));
        EXPECT_EQ(shown("cmdPicture"), r.picture);
        EXPECT_TRUE(f.host.calls.contains(QStringLiteral("setListColours")));
    }
}

TEST(SettingsDialog, ColourBoxesWriteTheColourFileWhole)
{
    SettingsFixture f;
    // The dialog's colour picker is replaced so that no real dialog opens; it always answers RGB
    // 1, 2, 3.
    f.form->pickColour = [](const QColor &) { return std::optional<QColor>(QColor(1, 2, 3)); };
    (f.find<QPushButton>("picColour3"))->click();
    // The colour is packed with red in the low byte: 1 + 2×256 + 3×65536 = 197121.
    EXPECT_EQ(f.host.colours.border, 1 + 2 * 256 + 3 * 65536);
    ListColours onDisk;
    // The colour file is read back from disk and must equal the host's full set of colours, not
    // just the changed border.
    ASSERT_TRUE(onDisk.load(f.dir.filePath(QStringLiteral("DATA/Color.dat"))));
    EXPECT_EQ(onDisk, f.host.colours);
    // "默认颜色": the selected text takes the list's text colour and its box
    // no longer opens the colour dialog.
    f.find<QCheckBox>("Check30")->setChecked(true);
    // Ticking Check30 copies the list's text colour into the selected text colour.
    EXPECT_EQ(f.host.colours.selectedText, f.host.textColour);
    bool asked = false;
    f.form->pickColour = [&](const QColor &) {
        asked = true;
        return std::optional<QColor>(QColor(9, 9, 9));
    };
    (f.find<QPushButton>("picColour4"))->click();
    // The picker was never called for picColour4 while Check30 is ticked.
    EXPECT_FALSE(asked);
    // A cancelled dialog changes nothing.
    f.form->pickColour = [](const QColor &) { return std::optional<QColor>(); };
    // The copy is taken before the click, so a change to any field would show.
    const ListColours before = f.host.colours;
    (f.find<QPushButton>("picColour0"))->click();
    EXPECT_EQ(f.host.colours, before);
}

TEST(SettingsDialog, PicturePickersRefuseUnreadablePictures)
{
    SettingsFixture f;
    // bad.bmp has a .bmp name and begins with BM but holds no image data after it, while good.bmp
    // is a real 8×8 bitmap.
    const QString bad = f.dir.filePath(QStringLiteral("bad.bmp"));
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("BM not a picture");
    b.close();
    const QString good = f.dir.filePath(QStringLiteral("good.bmp"));
    QImage(8, 8, QImage::Format_RGB32).save(good, "BMP");
    QString next = bad;
    // The picker returns next by reference, so changing next between clicks changes what the
    // following click receives.
    f.form->pickFile = [&](const QString &, const QString &) { return next; };
    (f.find<QPushButton>("cmdBrowse"))->click();
    // The unreadable picture is reported once, and record 51 stays empty.
    EXPECT_EQ(f.host.messages.size(), 1u);
    EXPECT_TRUE(f.record(51).isEmpty());
    next = good;
    (f.find<QPushButton>("cmdBrowse"))->click();
    // The accepted path is stored and shown with native separators.
    EXPECT_EQ(f.record(51).text(), QDir::toNativeSeparators(good));
    EXPECT_EQ(f.find<QLineEdit>("Text6")->text(), QDir::toNativeSeparators(good));
    next.clear(); // cancelled
    (f.find<QPushButton>("cmdPicture"))->click();
    // An empty name from the picker leaves record 57 untouched, so it stays empty.
    EXPECT_TRUE(f.record(57).isEmpty());
}

TEST(SettingsDialog, AFailedWriteIsReportedOnceAndTheValueStaysInMemory)
{
    SettingsFixture f;
    // A folder where the file should be: every write fails.
    QDir().mkpath(f.sets);
    QStringList reported;
    // The handler collects each reported path. It captures the local list by reference, so it is
    // removed before the list goes out of scope.
    writes::setFailureHandler([&](const QString &p) { reported << p; });
    f.find<QCheckBox>("Check13")->setChecked(true);
    f.find<QCheckBox>("Check14")->setChecked(true);
    writes::setFailureHandler(nullptr);
    // Two failing writes produce one report. Both values still read as ticked from the store, and
    // the box stays ticked.
    EXPECT_EQ(reported.size(), 1);
    EXPECT_TRUE(f.options.ticked(Sets::Shortcuts));
    EXPECT_TRUE(f.options.ticked(Sets::NoHistory));
    EXPECT_TRUE(f.find<QCheckBox>("Check13")->isChecked());
}

TEST(SettingsDialog, InterfaceStyleButtonCopiesAndRemovesTheManifest)
{
    SettingsFixture f;
    // Writes a small template into DATA, which the style button copies next to the program.
    QFile t(f.dir.filePath(QStringLiteral("DATA/Orvane.dat")));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("<assembly/>");
    t.close();
    auto *b = f.find<QPushButton>("cmdStyle");
    EXPECT_EQ(b->text(), QStringLiteral("切换到 XP 风格"));
    (b)->click();
    // The first click copies the template into the program folder as the manifest, flips the
    // caption and shows one message.
    EXPECT_TRUE(QFile::exists(f.dir.filePath(QStringLiteral("Orvane.exe.manifest"))));
    EXPECT_EQ(b->text(), QStringLiteral("还原为经典风格"));
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].title, QStringLiteral("已经切换到 Xp 界面风格!"));
    EXPECT_EQ(f.host.messages[0].text, QStringLiteral("此功能需要重新启动程序才能生效"));
    (b)->click();
    // The second click deletes the manifest and adds a second message, so messages[1] is the
    // restore notice.
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("Orvane.exe.manifest"))));
    EXPECT_EQ(f.host.messages[1].title, QStringLiteral("已经还原到经典界面风格!"));
}

TEST(SettingsDialog, HelpButtonsToolsAndAssociation)
{
    SettingsFixture f;
    (f.find<QPushButton>("cmdHelp1"))->click();
    // cmdHelp1 shows its help text as a single host message.
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, QStringLiteral("双击列表播放新文件时，自动跳过前三帧\n便于播放一些加密的Flash(如新东方的Flash)"));
    f.form->show();
    (f.find<QPushButton>("cmdToolSwfpick"))->click();
    // Starting a tool hides the dialog as well as asking the host to run the tool.
    EXPECT_TRUE(f.host.calls.contains(QStringLiteral("startTool Swfpick")));
    EXPECT_FALSE(f.form->isVisible());
    (f.find<QPushButton>("cmdAssociate"))->click();
    (f.find<QPushButton>("cmdAssociateIE"))->click();
    // The association buttons become host calls, with 1 as the argument of the file association.
    EXPECT_TRUE(f.host.calls.contains(QStringLiteral("associateSwf 1")));
    EXPECT_TRUE(f.host.calls.contains(QStringLiteral("associateBrowser")));
    QStringList opened;
    // The address opener is replaced and reports success, so no browser is started.
    f.form->openAddress = [&](const QString &a) {
        opened << a;
        return true;
    };
    auto *link = f.find<QLabel>("lblLink0");
    // The label's link signal is emitted directly with the first entry's address, which must reach
    // the opener unchanged; 13 links are listed in all.
    emit link->linkActivated(flashLinks()[0].address);
    EXPECT_EQ(opened, QStringList{flashLinks()[0].address});
    EXPECT_EQ(flashLinks().size(), 13);
}

// The wizard ---------------------------------------------------------------

TEST(SetupWizard, StepsCaptionsAndTheFinishButton)
{
    SettingsFixture f;
    // The wizard is created without a parent and may be deleted when it finishes, so a QPointer
    // tracks whether it still exists.
    auto *w = new Form6(f.form->rules(), f.host);
    QPointer<Form6> alive = w;
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设置向导 1/4"));
    auto *next = w->nextButton();
    auto *back = w->findChild<QPushButton *>(QStringLiteral("cmdBack"));
    (back)->click();
    // Back on the first step does nothing, and the title stays at 1/4.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设置向导 1/4"));
    // Three steps forward reach the last of four, where the next button is captioned "完成".
    for (int i = 0; i < 3; ++i)
        (next)->click();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设置向导 4/4"));
    EXPECT_EQ(next->text(), QStringLiteral("完成"));
    (back)->click();
    (back)->click();
    // After stepping back to step 2, the caption remains "完成".
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设置向导 2/4"));
    EXPECT_EQ(next->text(), QStringLiteral("完成"));
    // Page 2 holds "断点续播"; ticking it unticks "退出时不保存设置" on applying.
    f.options.set(Sets::NoSaveOnExit, 1);
    w->findChild<QCheckBox *>(QStringLiteral("Check4"))->setChecked(true);
    (next)->click();
    // Deferred deletes are run, so a wizard that scheduled its own deletion is gone. Either
    // deleted or hidden is accepted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    // Record 12 gets 1 from Check4, record 4 is cleared to 0, and the dialog's Check4 shows the
    // change.
    EXPECT_EQ(f.record(12), RecordValue::int16(1));
    EXPECT_EQ(f.record(4), RecordValue::int16(0));
    EXPECT_TRUE(f.find<QCheckBox>("Check4")->isChecked());
    EXPECT_TRUE(f.host.calls.contains(QStringLiteral("showMainWindow")));
    // Unchanged options are not written.
    EXPECT_TRUE(f.record(Sets::Shortcuts).isEmpty());
}

TEST(SetupWizard, CopiesTheDialogsValuesAndEndWritesNothing)
{
    SettingsFixture f;
    f.options.set(Sets::PipSize, 1);
    f.options.set(Sets::TimeDisplay, QStringLiteral("1"));
    // The wizard is seeded with the dialog's rules, which already carry the two values set above.
    auto *w = new Form6(f.form->rules(), f.host);
    EXPECT_EQ(w->rules().value(Sets::PipSize).toInt(), 1);
    EXPECT_EQ(w->rules().value(Sets::TimeDisplay).toString(), QStringLiteral("1"));
    // Ticking Check13 only changes the wizard's copy. Ending with cmdEnd leaves Shortcuts unticked
    // in the store but still shows the main window.
    w->findChild<QCheckBox *>(QStringLiteral("Check13"))->setChecked(true);
    (w->findChild<QPushButton *>(QStringLiteral("cmdEnd")))->click();
    EXPECT_FALSE(f.options.ticked(Sets::Shortcuts));
    EXPECT_TRUE(f.host.calls.contains(QStringLiteral("showMainWindow")));
}

TEST(SetupWizard, RulesPagesCoverTheirOptions)
{
    // records(page) lists the records each page covers: page 0 has five, page 3 lists four in a
    // fixed order, and page 4, past the fourth step, has none.
    EXPECT_EQ(WizardRules::records(0).size(), 5);
    EXPECT_EQ(WizardRules::records(3), (QList<int>{34, 25, 5, 44}));
    EXPECT_TRUE(WizardRules::records(4).isEmpty());
}

} // namespace
} // namespace orv::test
