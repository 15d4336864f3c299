/*
 * Turns a JSON recording into InputEvents and feeds them to a Player one frame at a time. parse
 * fills events_ and resets the cursor next_, and deliverUntilWait then walks next_ forward,
 * stopping after each Wait, so delivery only makes sense after a successful parse. keyCodeOf maps
 * the key names used in recordings to the player's key and character codes, and parse calls it for
 * each event's "key" field. Positions stay in stage pixels in the list and become twips only when
 * delivered.
 */
#include "flash/replay.h"

#include "flash/player.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orv::flash {

// Tries the named keys first, then function keys, then single characters, and returns 0 for
// anything else; charCode is cleared first so that every path leaves it set, 0 included.
int InputReplay::keyCodeOf(const QString &name, int *charCode)
{
    *charCode = 0;
    static const struct {
        const char *name;
        int code, ch;
    } named[] = {
        {"Backspace", 8, 8}, {"Tab", 9, 9}, {"Enter", 13, 13}, {"Return", 13, 13}, {"Shift", 16, 0},
        {"LeftShift", 16, 0}, {"RightShift", 16, 0}, {"Control", 17, 0}, {"LeftControl", 17, 0},
        {"RightControl", 17, 0}, {"Alt", 18, 0}, {"LeftAlt", 18, 0}, {"RightAlt", 18, 0}, {"Pause", 19, 0},
        {"CapsLock", 20, 0}, {"Escape", 27, 27}, {"Space", 32, 32}, {"PgUp", 33, 0}, {"PageUp", 33, 0},
        {"PgDown", 34, 0}, {"PageDown", 34, 0}, {"End", 35, 0}, {"Home", 36, 0}, {"Left", 37, 0},
        {"Up", 38, 0}, {"Right", 39, 0}, {"Down", 40, 0}, {"Insert", 45, 0}, {"Delete", 46, 127},
    };
    // Names compare case-sensitively, so "tab" matches nothing here.
    for (const auto &k : named)
        if (name == QLatin1String(k.name)) {
            *charCode = k.ch;
            return k.code;
        }
    // "F1" to "F15" give 112 to 126, e.g. "F5" gives 111 + 5 = 116; "F16" or "Fx" fall through,
    // and being longer than one character they end at 0.
    if (name.size() >= 2 && name[0] == QLatin1Char('F')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 15)
            return 111 + n;
    }
    // Every single character keeps itself as charCode, even when the key code ends up 0 for a
    // symbol not listed below.
    if (name.size() == 1) {
        const QChar c = name[0];
        *charCode = c.unicode();
        // ASCII letters give their upper-case code, so "a" and "A" both give 65 while charCode
        // stays 97 or 65; letters outside ASCII fall through to the symbol table.
        if (c.isLetter() && c.unicode() < 128)
            return c.toUpper().unicode();
        if (c.isDigit())
            return c.unicode();
        // A symbol and its shifted form share one key code, e.g. ';' and ':' both give 186.
        static const struct {
            char ch;
            int code;
        } punct[] = {{';', 186}, {':', 186}, {'=', 187}, {'+', 187}, {',', 188}, {'<', 188}, {'-', 189}, {'_', 189},
                     {'.', 190}, {'>', 190}, {'/', 191}, {'?', 191}, {'`', 192}, {'~', 192}, {'[', 219}, {'{', 219},
                     {'\\', 220}, {'|', 220}, {']', 221}, {'}', 221}, {'\'', 222}, {'"', 222}, {' ', 32}};
        for (const auto &p : punct)
            if (c == QLatin1Char(p.ch))
                return p.code;
    }
    return 0;
}

// The old list is dropped before anything is checked, so a failed parse leaves the replay empty
// and atEnd() true.
bool InputReplay::parse(const QByteArray &json, QString *error)
{
    events_.clear();
    next_ = 0;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isArray()) {
        *error = pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not a list of events");
        return false;
    }
    static const struct {
        const char *name;
        InputEvent::Type type;
    } types[] = {{"MouseMove", InputEvent::MouseMove}, {"MouseDown", InputEvent::MouseDown},
                 {"MouseUp", InputEvent::MouseUp}, {"MouseWheel", InputEvent::MouseWheel},
                 {"KeyDown", InputEvent::KeyDown}, {"KeyUp", InputEvent::KeyUp},
                 {"TextInput", InputEvent::TextInput}, {"TextControl", InputEvent::TextControl},
                 {"FocusGained", InputEvent::FocusGained}, {"FocusLost", InputEvent::FocusLost},
                 {"SetClipboardText", InputEvent::SetClipboardText}, {"Wait", InputEvent::Wait}};
    for (const QJsonValue &item : doc.array()) {
        const QJsonObject o = item.toObject();
        const QString type = o.value(QLatin1String("type")).toString();
        bool known = false;
        InputEvent e;
        // The type names are distinct, so at most one entry matches; an item that is not an object
        // has an empty type and is skipped below.
        for (const auto &t : types)
            if (type == QLatin1String(t.name)) {
                e.type = t.type;
                known = true;
            }
        if (!known)
            continue; // events we cannot play (an input method's preview) are left out
        // A position needs exactly two numbers; otherwise it stays at (0, 0).
        const QJsonArray pos = o.value(QLatin1String("pos")).toArray();
        if (pos.size() == 2)
            e.pos = QPointF(pos[0].toDouble(), pos[1].toDouble());
        const QString btn = o.value(QLatin1String("btn")).toString();
        // Any other button name, or none, counts as the left button (0).
        e.button = btn == QLatin1String("Middle") ? 1 : btn == QLatin1String("Right") ? 2 : 0;
        e.lines = o.value(QLatin1String("lines")).toDouble();
        // The key is either an object carrying its name under "Char" or a bare name; in any other
        // form keyCode and charCode stay 0.
        const QJsonValue key = o.value(QLatin1String("key"));
        if (key.isObject())
            e.keyCode = keyCodeOf(key.toObject().value(QLatin1String("Char")).toString(), &e.charCode);
        else if (key.isString())
            e.keyCode = keyCodeOf(key.toString(), &e.charCode);
        // Each text-bearing type reads its text from its own field; other types keep an empty
        // text.
        if (e.type == InputEvent::TextInput)
            e.text = o.value(QLatin1String("codepoint")).toString();
        else if (e.type == InputEvent::TextControl)
            e.text = o.value(QLatin1String("code")).toString();
        else if (e.type == InputEvent::SetClipboardText)
            e.text = o.value(QLatin1String("text")).toString();
        events_.push_back(e);
    }
    return true;
}

// Returns false only when called with nothing left: the call that delivers the last events returns
// true even without a closing Wait, and the next one reports the end.
bool InputReplay::deliverUntilWait(Player &p)
{
    if (atEnd())
        return false;
    // Stage pixels to twips, e.g. a pointer at (10, 2.5) reaches the player at (200, 50).
    constexpr double twips = 20;
    while (next_ < events_.size()) {
        // The cursor moves before the event is handled, so a Wait is consumed and the next call
        // starts just after it.
        const InputEvent &e = events_[next_++];
        switch (e.type) {
        case InputEvent::Wait:
            return true;
        case InputEvent::MouseMove:
            p.mouseMove(e.pos * twips);
            break;
        case InputEvent::MouseDown:
            // Only the left button presses; middle and right presses arrive as a move to where
            // they happened, and their releases are dropped.
            if (e.button == 0)
                p.mouseDown(e.pos * twips);
            else
                p.mouseMove(e.pos * twips);
            break;
        case InputEvent::MouseUp:
            if (e.button == 0)
                p.mouseUp(e.pos * twips);
            break;
        case InputEvent::MouseWheel:
            // Wheel lines are truncated toward zero, so 0.5 or -0.5 delivers 0.
            p.mouseWheel(int(e.lines));
            break;
        case InputEvent::KeyDown:
            p.keyDown(e.keyCode, e.charCode);
            break;
        case InputEvent::KeyUp:
            p.keyUp(e.keyCode);
            break;
        case InputEvent::TextInput:
            p.textInput(e.text);
            break;
        case InputEvent::TextControl:
            p.textControl(e.text);
            break;
        case InputEvent::FocusGained:
        case InputEvent::FocusLost:
            p.setStageFocus(e.type == InputEvent::FocusGained);
            break;
        case InputEvent::SetClipboardText:
            p.clipboardText = e.text;
            break;
        }
    }
    return true;
}

} // namespace orv::flash
