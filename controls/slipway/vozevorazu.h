#pragma once
// VozevoRazu: a custom-drawn scroll bar, horizontal or vertical, flat or 3D,
// with every colour settable. Geometry is worked out in twips (15 to a
// pixel) so that the control lays out the same at any size it is given.
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QSettings;
class QTimer;

#if defined(SLIPWAY_LIBRARY)
#define SLIPWAY_EXPORT Q_DECL_EXPORT
#else
#define SLIPWAY_EXPORT Q_DECL_IMPORT
#endif

namespace Slipway {

class SLIPWAY_EXPORT VozevoRazu : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "Slipway.VozevoRazu")
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(int MaxChange READ MaxChange WRITE setMaxChange)
    Q_PROPERTY(int MinChange READ MinChange WRITE setMinChange)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledProperty)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(int ScrollColor READ ScrollColor WRITE setScrollColor)
    Q_PROPERTY(int GuideColor READ GuideColor WRITE setGuideColor)
    Q_PROPERTY(int ShadowColor READ ShadowColor WRITE setShadowColor)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE setBorderColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(int MouseDownColor READ MouseDownColor WRITE setMouseDownColor)

public:
    // Defaults; colours are 0x00BBGGRR with red in the low byte.
    static constexpr int kDefaultMax = 100;
    static constexpr int kDefaultMin = 0;
    static constexpr int kDefaultMaxChange = 1;
    static constexpr int kDefaultMinChange = 1;
    static constexpr int kDefaultValue = 0;
    static constexpr int kDefaultStyle = 0;      // 0 horizontal, 1 vertical
    static constexpr int kDefaultAppearance = 1; // 0 flat, 1 3D
    static constexpr int kDefaultScrollColor = 0xE9ECED;
    static constexpr int kDefaultGuideColor = 0xC8D0D4;
    static constexpr int kDefaultShadowColor = 0x404040;
    static constexpr int kDefaultBorderColor = 0x808080;
    static constexpr int kDefaultForeColor = 0;
    static constexpr int kDefaultMouseDownColor = 0x808080;
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kRepeatMs = 50;

    explicit VozevoRazu(QWidget *parent = nullptr);
    ~VozevoRazu() override;

    // The name hosts show for the control.
    static QString className() { return QStringLiteral("Slipway.VozevoRazu"); }

    int Max() const { return max_; }
    int Min() const { return min_; }
    int MaxChange() const { return maxChange_; }
    int MinChange() const { return minChange_; }
    int Value() const { return value_; }
    bool Enabled() const { return isEnabled(); }
    int Style() const { return style_; }
    int Appearance() const { return appearance_; }
    int ScrollColor() const { return scrollColor_; }
    int GuideColor() const { return guideColor_; }
    int ShadowColor() const { return shadowColor_; }
    int BorderColor() const { return borderColor_; }
    int ForeColor() const { return foreColor_; }
    int MouseDownColor() const { return mouseDownColor_; }

    void setMax(int v);
    void setMin(int v);
    void setMaxChange(int v);
    void setMinChange(int v);
    void setValue(int v);
    void setEnabledProperty(bool v);
    void setStyle(int v);
    void setAppearance(int v);
    void setScrollColor(int v);
    void setGuideColor(int v);
    void setShadowColor(int v);
    void setBorderColor(int v);
    void setForeColor(int v);
    void setMouseDownColor(int v);

    // Persistence under the property names; values equal to their defaults
    // are not written, missing ones read as defaults.
    using PropertyWriter = std::function<void(const QString &name, const QVariant &value)>;
    using PropertyReader = std::function<QVariant(const QString &name, const QVariant &defaultValue)>;
    void writeProperties(const PropertyWriter &write) const;
    void readProperties(const PropertyReader &read);
    QVariantMap properties() const;
    void readProperties(const QVariantMap &stored);
    void writeProperties(QSettings &settings) const;
    void readProperties(QSettings &settings);

    // Where the invalid-value messages go; by default a modal error box.
    using MessageSink = std::function<void(const QString &text)>;
    static void setMessageSink(MessageSink sink);

    // Layout in twips along the scroll direction, as the painting uses it.
    struct Layout {
        int length = 0;        // L
        int thickness = 0;     // T
        double button = 0;     // length of each end button
        bool thumbVisible = false;
        double thumbStart = 0;
        double thumbLength = 0;
    };
    Layout layout() const;

    QSize sizeHint() const override;

signals:
    void Change();
    void Scroll();
    void KeyDown(short KeyCode, short Shift);
    void KeyPress(short KeyAscii);
    void KeyUp(short KeyCode, short Shift);
    // An accepted property change, for the container to mark its form changed.
    void propertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Part { None, StartButton, EndButton, Track, Thumb };

    bool vertical() const { return style_ == 1; }
    double along(const QPointF &pos) const;
    Part partAt(double alongTw) const;
    int trackTarget(double alongTw) const;
    double thumbStartFor(const Layout &l, int value) const;
    void buttonTick();
    void trackTick();
    void endPress();
    void changed(const char *name);
    static void report(const QString &text);

    int max_ = kDefaultMax;
    int min_ = kDefaultMin;
    int maxChange_ = kDefaultMaxChange;
    int minChange_ = kDefaultMinChange;
    int value_ = kDefaultValue;
    qint16 style_ = kDefaultStyle;
    qint16 appearance_ = kDefaultAppearance;
    int scrollColor_ = kDefaultScrollColor;
    int guideColor_ = kDefaultGuideColor;
    int shadowColor_ = kDefaultShadowColor;
    int borderColor_ = kDefaultBorderColor;
    int foreColor_ = kDefaultForeColor;
    int mouseDownColor_ = kDefaultMouseDownColor;

    // Held-button state.
    Part pressed_ = Part::None;
    int direction_ = 0;      // -1 towards Min, +1 towards Max
    int target_ = 0;         // track target value
    bool stepped_ = false;   // a repeat step has happened since the press
    bool trackFilled_ = false;
    double grabOffset_ = 0;  // pointer within the thumb at the press, twips
    int pressValue_ = 0;
    double dragThumbStart_ = -1; // thumb start while dragging, twips
    QTimer *buttonTimer_ = nullptr;
    QTimer *trackTimer_ = nullptr;
};

} // namespace Slipway
