/*
 * Exercises the Slipway::VozevoRazu scroll bar through a gtest fixture that owns one control,
 * collects every report the class sends to its static message sink, and logs its Change, Scroll
 * and key signals as text in the order they fire. Tests drive the control through the Qt property
 * system, the typed setters, synthetic mouse and key events and the grabbed widget image, then
 * compare the logs, Value, layout and pixel colours. Geometry is worked in twips at 15 a pixel, so
 * the default 242 by 27 pixel control is 3630 by 405 twips.
 */
#include "controls/slipway/vozevorazu.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using Slipway::VozevoRazu;

namespace {

// Colour properties keep red in the lowest byte and blue in the third, so this swaps them into a
// QRgb for pixel comparisons; for example 0x0000FF becomes qRgb(255, 0, 0), the red border the
// flat-look test expects.
QRgb bgr(int c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A control with its messages and events captured in order.
struct Bar : testing::Test {
    // Each test gets a fresh fixture and so a fresh control with every property at its default.
    VozevoRazu bar;
    QStringList messages;
    QStringList events;

    Bar()
    {
        // The sink is static and this lambda captures this, so the destructor clears it; otherwise
        // a report after the fixture is gone would write into a destroyed list.
        VozevoRazu::setMessageSink([this](const QString &text) { messages << text; });
        // Change and Scroll entries record Value at the moment of emission, which is how the drag
        // tests tell each intermediate position from the final value.
        QObject::connect(&bar, &VozevoRazu::Change, [this] { events << QStringLiteral("Change %1").arg(bar.Value()); });
        QObject::connect(&bar, &VozevoRazu::Scroll, [this] { events << QStringLiteral("Scroll %1").arg(bar.Value()); });
        // Key signals log their short arguments, so expected strings such as "KeyDown 65 1" are
        // the numbers the control passes on.
        QObject::connect(&bar, &VozevoRazu::KeyDown, [this](short k, short s) { events << QStringLiteral("KeyDown %1 %2").arg(k).arg(s); });
        QObject::connect(&bar, &VozevoRazu::KeyPress, [this](short a) { events << QStringLiteral("KeyPress %1").arg(a); });
        QObject::connect(&bar, &VozevoRazu::KeyUp, [this](short k, short s) { events << QStringLiteral("KeyUp %1 %2").arg(k).arg(s); });
    }
    ~Bar() override { VozevoRazu::setMessageSink({}); }

    // Grabs a fresh rendering on every call, so a pixel read after a press or a property change
    // sees the new state.
    QRgb pixel(int x, int y) { return bar.grab().toImage().pixel(x, y); }
    // Counts only Change entries; Scroll and key entries are ignored.
    int changes() const { return int(events.filter(QStringLiteral("Change")).size()); }
};

} // namespace

TEST_F(Bar, NewInstanceHasTheDefaults)
{
    // 3630 by 405 twips at 15 twips a pixel is 242 by 27 pixels.
    EXPECT_EQ(bar.size(), QSize(3630 / 15, 405 / 15));
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.MaxChange(), 1);
    EXPECT_EQ(bar.MinChange(), 1);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_TRUE(bar.Enabled());
    EXPECT_EQ(bar.Style(), 0);
    EXPECT_EQ(bar.Appearance(), 1);
    EXPECT_EQ(bar.ScrollColor(), 0xE9ECED);
    EXPECT_EQ(bar.GuideColor(), 0xC8D0D4);
    EXPECT_EQ(bar.ShadowColor(), 0x404040);
    EXPECT_EQ(bar.BorderColor(), 0x808080);
    EXPECT_EQ(bar.ForeColor(), 0);
    EXPECT_EQ(bar.MouseDownColor(), 0x808080);
    EXPECT_EQ(VozevoRazu::className(), QStringLiteral("Slipway.VozevoRazu"));
    EXPECT_TRUE(bar.property("Max").isValid() && bar.property("MouseDownColor").isValid());
}

TEST_F(Bar, InvalidValuesAreReportedAndLeaveTheOldValue)
{
    struct Case {
        const char *property;
        int value;
        const char *message;
        int after;
    };
    // Rows run in order against the same control, so each row's expected after value depends on
    // the state left by the rows above it; a null message means the sink must stay silent.
    const Case cases[] = {
        {"Max", 50, nullptr, 50},
        {"Max", -3, "取值范围为0 - 2,147,483,647", 0},
        {"Max", 100, nullptr, 100},
        {"Min", 10, nullptr, 10},
        {"Max", 5, "Max比Min小，无法取值！", 100},
        {"Min", 101, "Min比Max小，无法取值！", 10},
        {"Min", -1, "取值范围为0 - 2,147,483,647", 0},
        {"Value", 101, "无法设置Value值，无效属性。", 10}, // pulled up by Min 10
        {"Value", 100, nullptr, 100},
    };
    for (const Case &c : cases) {
        messages.clear();
        bar.setProperty(c.property, c.value);
        // Compared as whole lists, so a report sent twice also fails.
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.property << " " << c.value;
        EXPECT_EQ(bar.property(c.property).toInt(), c.after) << c.property << " " << c.value;
    }
}

TEST_F(Bar, RangeChangesPullTheValueInWithoutAChange)
{
    bar.setValue(80);
    // Setting the value it already has emits no second Change.
    bar.setValue(80);
    EXPECT_EQ(events, QStringList{"Change 80"});
    // Lowering Max under Value clamps Value to 50, yet the event list checked at the end holds no
    // Change for it.
    bar.setMax(50);
    EXPECT_EQ(bar.Value(), 50);
    bar.setMin(60);
    // 60 is above Max 50, so the call is refused with one report.
    EXPECT_EQ(messages.size(), 1); // Min above Max
    bar.setMin(30);
    bar.setValue(30);
    // Value 30 is below the new Min 40, so it is pulled up to 40, again without a Change.
    bar.setMin(40);
    EXPECT_EQ(bar.Value(), 40);
    EXPECT_EQ(events, (QStringList{"Change 80", "Change 30"}));
}

TEST_F(Bar, AppearanceDiscardsCustomColours)
{
    // Every colour is set through the property system to one value, so a reset can be told apart
    // from a colour left alone.
    for (const char *name : {"ScrollColor", "GuideColor", "ShadowColor", "BorderColor", "ForeColor", "MouseDownColor"})
        bar.setProperty(name, 0x123456);
    // The flat look resets the colours it draws with to their defaults and ForeColor to 0.
    bar.setAppearance(0);
    EXPECT_EQ(bar.ScrollColor(), VozevoRazu::kDefaultScrollColor);
    EXPECT_EQ(bar.GuideColor(), VozevoRazu::kDefaultGuideColor);
    EXPECT_EQ(bar.BorderColor(), VozevoRazu::kDefaultBorderColor);
    EXPECT_EQ(bar.MouseDownColor(), VozevoRazu::kDefaultMouseDownColor);
    EXPECT_EQ(bar.ForeColor(), 0);
    EXPECT_EQ(bar.ShadowColor(), 0x123456); // not used by the flat look
    // Returning to the 3D look resets ShadowColor, which the flat look had kept.
    bar.setAppearance(1);
    EXPECT_EQ(bar.ShadowColor(), VozevoRazu::kDefaultShadowColor);
}

TEST_F(Bar, LayoutFollowsTheLength)
{
    struct Case {
        int style;
        QSize size;
        double button;
        bool thumb;
        double thumbStart, thumbLength;
    };
    // Style 0 measures along the width and style 1 along the height: 242 px is 3630 twips; 40 px
    // is 600 twips, leaving 600 - 2 * 245 = 110 for the thumb; 27 px is 405 twips, too short for
    // two 245 buttons, so each takes 405 / 2 = 202.5 and no thumb shows; 49 px is 735 = 3 * 245,
    // room for exactly two buttons and the minimum thumb.
    const Case cases[] = {
        {0, {242, 27}, 245, true, 245, 245},          // minimum thumb
        {1, {20, 40}, 245, true, 245, 110},           // 600 twips: thumb fills the gap
        {1, {20, 27}, 202.5, false, 0, 0},            // about 400 twips: half-length buttons
        {0, {49, 20}, 245, true, 245, 245},           // exactly 735
    };
    for (const Case &c : cases) {
        bar.setStyle(c.style);
        bar.resize(c.size);
        const VozevoRazu::Layout l = bar.layout();
        // Exact comparison of doubles holds because every expected length is a whole or half twip.
        EXPECT_EQ(l.button, c.button) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(l.thumbVisible, c.thumb);
        if (c.thumb) {
            EXPECT_EQ(l.thumbStart, c.thumbStart);
            EXPECT_EQ(l.thumbLength, c.thumbLength);
        }
    }
    bar.setStyle(0);
    bar.resize(242, 27);
    // The track between the buttons is 3630 - 2 * 245 = 3140 twips; with MaxChange 50 over a range
    // of 100 the thumb is expected at 0.8 * 3140 * 0.5 = 1256 twips.
    bar.setMaxChange(50);
    EXPECT_DOUBLE_EQ(bar.layout().thumbLength, 0.8 * 3140 * 0.5);
    bar.setValue(100);
    // At Value 100 the thumb ends against the end button: 3630 - 245 - 1256 = 2129.
    EXPECT_DOUBLE_EQ(bar.layout().thumbStart, 3630 - 245 - 0.8 * 3140 * 0.5);
    bar.setMax(0);
    // With Max 0 the range is empty and the thumb fills the whole 3140-twip track.
    EXPECT_EQ(bar.layout().thumbLength, 3140);
}

TEST_F(Bar, ThreeDimensionalBevelAndPressedLook)
{
    // Start button: 245 twips = 16 pixels long, 27 thick.
    EXPECT_EQ(pixel(1, 1), qRgb(255, 255, 255));
    // The outer bottom-right corner of the start button takes ShadowColor; the pixel just inside
    // it is a fixed mid grey.
    EXPECT_EQ(pixel(15, 26), bgr(0x404040));
    EXPECT_EQ(pixel(14, 25), qRgb(159, 159, 159));
    EXPECT_EQ(pixel(5, 20), bgr(0xC8D0D4));
    EXPECT_EQ(pixel(100, 13), bgr(0xE9ECED)); // track
    // Pressing the start button flips its bevel: the dark colour moves to the top-left edge and
    // the face colour appears where the shadow was.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pixel(0, 5), bgr(0x404040));
    EXPECT_EQ(pixel(1, 5), qRgb(128, 128, 128));
    EXPECT_EQ(pixel(15, 20), bgr(0xC8D0D4));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 5));
    // Release restores the raised look.
    EXPECT_EQ(pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(Bar, ArrowsPointOutwardsAndTurnPaleWhenDisabled)
{
    // The start arrow's apex lies towards the start, the end arrow's towards the end.
    auto rowWidth = [&](int x) {
        int n = 0;
        for (int y = 0; y < 27; ++y)
            n += pixel(x, y) == qRgb(0, 0, 0);
        return n;
    };
    EXPECT_LT(rowWidth(6), rowWidth(9));
    // The end button begins at 242 - 16 = 226, so the same offsets inside it must compare the
    // other way.
    EXPECT_GT(rowWidth(242 - 16 + 6), rowWidth(242 - 16 + 9));
    EXPECT_EQ(pixel(20, 13), bgr(0xC8D0D4)); // thumb
    // Disabling hides the thumb behind the track colour and redraws the arrows in white.
    bar.setEnabledProperty(false);
    EXPECT_EQ(pixel(20, 13), bgr(0xE9ECED)); // thumb hidden
    EXPECT_EQ(pixel(9, 13), qRgb(255, 255, 255));
}

TEST_F(Bar, FlatLookUsesBorderAndMouseDownColours)
{
    bar.setAppearance(0);
    bar.setBorderColor(0x0000FF);
    bar.setMouseDownColor(0x00FF00);
    // 0x0000FF is red in this byte order, so the flat border shows as qRgb(255, 0, 0) on both
    // corners of the start button.
    EXPECT_EQ(pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(15, 26), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(20, 13), bgr(0xC8D0D4));
    // Pixel 24 is the middle of the default thumb; pressing it paints the thumb in MouseDownColor
    // until release.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(24, 13));
    EXPECT_EQ(pixel(20, 13), qRgb(0, 255, 0));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(24, 13));
    EXPECT_EQ(pixel(20, 13), bgr(0xC8D0D4));
}

TEST_F(Bar, EndButtonStepsEveryTickAndNeverPastTheEnd)
{
    // Each button step now moves by 3.
    bar.setMinChange(3);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 13));
    QTest::qWait(200);
    // Holding the start button while Value is already Min 0 changes nothing and emits no event.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 13));
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_TRUE(events.isEmpty());

    // Pixel 236 is inside the end button (226 to 242); holding it repeats steps on a timer until
    // Value reaches at least 9.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(236, 13));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Value() >= 9; }, 3000));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(236, 13));
    const int reached = bar.Value();
    // The reached value must be a whole number of 3-steps with one Change each; waiting 120 ms
    // after release shows the timer stopped.
    EXPECT_EQ(reached % 3, 0);
    EXPECT_EQ(changes(), reached / 3);
    QTest::qWait(120);
    EXPECT_EQ(bar.Value(), reached);

    // Right button does nothing; a short click still makes one step.
    QTest::mouseClick(&bar, Qt::RightButton, {}, QPoint(236, 13));
    EXPECT_EQ(bar.Value(), reached);
    // A middle click counts like a left one and moves one step of 3.
    QTest::mouseClick(&bar, Qt::MiddleButton, {}, QPoint(236, 13));
    EXPECT_EQ(bar.Value(), reached + 3);

    // From 99 the first click is clamped at Max 100 with one Change; the second, already at Max,
    // emits nothing.
    bar.setValue(99);
    events.clear();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(236, 13));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(236, 13));
    EXPECT_EQ(events, QStringList{"Change 100"});
}

TEST_F(Bar, HoldingTheTrackStopsAtTheValueUnderThePointer)
{
    bar.setMaxChange(10);
    // x = 94 px: (1410 - 245) / 3140 * 100 = 37.1, so the target is 37.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(94, 13));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Value() == 37; }, 3000));
    QTest::qWait(150);
    EXPECT_EQ(events, (QStringList{"Change 10", "Change 20", "Change 30", "Change 37"}));
    // While held, the track from the thumb's middle to the end shows the inverse colour.
    EXPECT_EQ(pixel(200, 13), bgr(0xFFFFFF - 0xE9ECED));
    EXPECT_EQ(pixel(50, 13), bgr(0xE9ECED));
    // Behind the thumb now: the target follows the pointer, the direction does not.
    QTest::mouseMove(&bar, QPoint(60, 13));
    QTest::qWait(150);
    EXPECT_EQ(bar.Value(), 37);
    // Moving ahead of the thumb again resumes paging toward the new target, 88.
    QTest::mouseMove(&bar, QPoint(200, 13));
    // (3000 - 245) / 3140 * 100 = 87.7
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Value() == 88; }, 3000));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(200, 13));
    EXPECT_EQ(bar.Value(), 88);
    // Release drops the inverse colour from the track.
    EXPECT_EQ(pixel(120, 13), bgr(0xE9ECED));

    // Pressing before the thumb goes down, one page per tick.
    events.clear();
    // Pixel 40 lies before the thumb at 88, so the first page goes down by MaxChange 10 to 78.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(40, 13));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Value() < 88; }, 3000));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(40, 13));
    EXPECT_EQ(events.first(), "Change 78");
}

TEST_F(Bar, DraggingTheThumbScrollsThenChangesOnRelease)
{
    // Thumb 245 twips from 245: its middle is at pixel 24.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(24, 13));
    QTest::mouseMove(&bar, QPoint(74, 13));
    // Each move emits Scroll with Value taken from pointer travel over 3140 - 245 = 2895 twips of
    // thumb travel: 50 px is 750 twips, 25.9, rounded to 26.
    QTest::mouseMove(&bar, QPoint(124, 13));
    EXPECT_EQ(changes(), 0);
    // 100 px = 1500 twips of 2895 twips of travel: 51.8 rounds to 52.
    EXPECT_EQ(bar.Value(), 52);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(124, 13));
    // Change is emitted only once, on release.
    EXPECT_EQ(events, (QStringList{"Scroll 26", "Scroll 52", "Change 52"}));
    // thumbStart maps back from Value: 245 + 0.52 * 2895.
    EXPECT_DOUBLE_EQ(bar.layout().thumbStart, 245 + 0.52 * 2895);

    // Past the end the thumb stops at the end button; back where it began, no Change.
    events.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(120, 13));
    // A pointer far past the end clamps Value at 100.
    QTest::mouseMove(&bar, QPoint(400, 13));
    EXPECT_EQ(bar.Value(), 100);
    QTest::mouseMove(&bar, QPoint(500, 13));
    // Back at the starting pixel Value is 52 again; as the value at release equals the value at
    // press, no Change follows.
    QTest::mouseMove(&bar, QPoint(120, 13));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(120, 13));
    EXPECT_EQ(bar.Value(), 52);
    EXPECT_EQ(events, (QStringList{"Scroll 100", "Scroll 52"}));

    // Nothing to drag when the range is empty.
    bar.setMax(0);
    events.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(120, 13));
    QTest::mouseMove(&bar, QPoint(60, 13));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(60, 13));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Bar, ThumbDragHalvesRoundToEven)
{
    // 53 px long: the thumb travels 60 twips (4 px) over 0 … 10, 2.5 a pixel.
    bar.resize(53, 20);
    bar.setMax(10);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(20, 10));
    for (int x : {21, 22, 23, 24})
        QTest::mouseMove(&bar, QPoint(x, 10));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(24, 10));
    // Moves of 1 and 3 px land on 2.5 and 7.5, which round to the even values 2 and 8.
    EXPECT_EQ(events, (QStringList{"Scroll 2", "Scroll 5", "Scroll 8", "Scroll 10", "Change 10"}));
}

TEST_F(Bar, KeyEventsArePassedOnInOrder)
{
    // Sends the event straight to the control, without focus handling or a window.
    auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString &text, bool repeat = false) {
        QKeyEvent event(type, key, mods, text, repeat);
        QCoreApplication::sendEvent(&bar, &event);
    };
    send(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    send(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
    // A held key repeats KeyDown but ends with one KeyUp.
    send(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier, {});
    // A release flagged as auto-repeat emits no KeyUp, while the repeated press still emits
    // KeyDown.
    send(QEvent::KeyRelease, Qt::Key_Left, Qt::ControlModifier, {}, true);
    send(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier, {}, true);
    send(QEvent::KeyRelease, Qt::Key_Left, Qt::ControlModifier, {});
    // Keypad 5 arrives in KeyDown as 101 with shift state 0, and in KeyPress as the character code
    // 53.
    send(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    EXPECT_EQ(events, (QStringList{"KeyDown 65 1", "KeyPress 65", "KeyUp 65 1", "KeyDown 37 2", "KeyDown 37 2",
                                   "KeyUp 37 2", "KeyDown 101 0", "KeyPress 53"}));
    // No key moves the value.
    EXPECT_EQ(bar.Value(), 0);
}

TEST_F(Bar, PropertiesSurviveAStoreAndOnlyChangedOnesAreWritten)
{
    // A fresh control stores nothing: only properties changed from their defaults are listed.
    EXPECT_TRUE(bar.properties().isEmpty());
    bar.setMax(500);
    bar.setMin(5);
    bar.setValue(120);
    bar.setMaxChange(50);
    bar.setStyle(1);
    bar.setAppearance(0);
    bar.setGuideColor(0x00FF00);
    bar.setEnabledProperty(false);
    const QVariantMap stored = bar.properties();
    // QVariantMap keys come back sorted, hence the alphabetical list; MinChange, never changed, is
    // absent.
    EXPECT_EQ(QStringList(stored.keys()),
              (QStringList{"Appearance", "Enabled", "GuideColor", "Max", "MaxChange", "Min", "Style", "Value"}));

    QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/slipway-XXXXXX");
    const QString file = dir.filePath("form.ini");
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup("VozevoRazu1");
        bar.writeProperties(settings);
    }
    // Round 0 reloads from the map and round 1 from the ini file; each must rebuild the same
    // stored map, keep Enabled false and emit no Change while loading.
    for (int round = 0; round < 2; ++round) {
        VozevoRazu loaded;
        QSignalSpy change(&loaded, &VozevoRazu::Change);
        if (round == 0) {
            loaded.readProperties(stored);
        } else {
            QSettings settings(file, QSettings::IniFormat);
            settings.beginGroup("VozevoRazu1");
            loaded.readProperties(settings);
        }
        EXPECT_EQ(loaded.properties(), stored) << round;
        EXPECT_FALSE(loaded.Enabled());
        EXPECT_EQ(change.count(), 0);
    }

    // Damaged stores cannot leave the value outside the range.
    VozevoRazu loaded;
    // Min 20 above Max 10 and Value 50 above both: whatever the control keeps, Min <= Value <= Max
    // must hold.
    loaded.readProperties(QVariantMap{{"Max", 10}, {"Min", 20}, {"Value", 50}});
    EXPECT_LE(loaded.Min(), loaded.Value());
    EXPECT_LE(loaded.Value(), loaded.Max());
}
