#pragma once
// The live store of the user options: one value per settings record, as
// the settings dialog's controls hold them. Every change runs the option's
// action and writes its record at once; loading runs the same path.
#include "player/core/records.h"

#include <QHash>
#include <QVariant>
#include <functional>

namespace orv {

class Options {
public:
    explicit Options(QString setsFile);

    // The value a control holds: an int for tick boxes, sliders and option
    // groups, a text for text fields and text-stored choices.
    QVariant value(int record) const;
    int integer(int record) const;
    QString text(int record) const;
    bool ticked(int record) const { return integer(record) == 1; }

    // A change by the user (or by loading): applies and writes the record.
    void set(int record, const QVariant &v);
    // Reads a record into its control as loading does: an empty or
    // unmatched record leaves the control in its built-in state.
    void loadRecord(int record);
    // Reads records 1-21 and 24-62.
    void loadAll();

    // The action run after a record's control changed.
    void onChange(int record, std::function<void(const QVariant &)> action);
    const QString &file() const { return file_; }

private:
    bool accepts(int record, const QVariant &v) const;
    QString file_;
    QHash<int, QVariant> values_;
    QHash<int, std::vector<std::function<void(const QVariant &)>>> actions_;
};

// Built-in state of each control (the value when its record is empty).
QVariant initialValue(int record);

} // namespace orv
