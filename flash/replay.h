#pragma once
// Recorded input played back into a movie: a JSON list of events (pointer,
// wheel, keys, typed text, focus, clipboard), split into frames by "Wait"
// events. Used by the trace tool and the tests.
#include <QByteArray>
#include <QPointF>
#include <QString>
#include <vector>

namespace orv::flash {

class Player;

struct InputEvent {
    enum Type { MouseMove, MouseDown, MouseUp, MouseWheel, KeyDown, KeyUp, TextInput, TextControl, FocusGained, FocusLost, SetClipboardText, Wait };
    Type type = Wait;
    QPointF pos;      // stage pixels
    int button = 0;   // 0 left, 1 middle, 2 right
    double lines = 0; // wheel
    int keyCode = 0;  // the player's key code
    int charCode = 0; // the character a key types, if any
    QString text;     // typed text, a control's name, clipboard text
};

class InputReplay {
public:
    // Parses a recording; false with a reason on bad input.
    bool parse(const QByteArray &json, QString *error);
    // Delivers the events up to the next Wait; false once none are left.
    bool deliverUntilWait(Player &p);
    bool atEnd() const { return next_ >= events_.size(); }
    const std::vector<InputEvent> &events() const { return events_; }

    // The player's code for a key named as recordings name it ("Tab", "a").
    static int keyCodeOf(const QString &name, int *charCode);

private:
    std::vector<InputEvent> events_;
    size_t next_ = 0;
};

} // namespace orv::flash
