#pragma once
// A message the library windows show: text, title and icon, or nothing.
#include <QString>

namespace orv {

struct Notice {
    enum class Icon { None, Information, Error, Question };
    QString text;
    QString title;
    Icon icon = Icon::Information;

    bool empty() const { return text.isEmpty(); }
    bool operator==(const Notice &) const = default;
};

} // namespace orv
