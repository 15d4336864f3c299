#pragma once
// The setup wizard without its window: four pages of a subset of the
// options, copied from the option store when it opens and handed back when
// it finishes.
#include "commands/form3rules.h"

#include <QHash>
#include <QVariant>

namespace orv {

class WizardRules {
public:
    explicit WizardRules(SettingsRules &settings);

    // The records each page shows.
    static QList<int> records(int page);
    static QList<int> allRecords();

    int page() const { return page_; }
    QString caption() const; // "设置向导 1/4" ...
    QString nextCaption() const { return finishing_ ? QStringLiteral("完成") : QStringLiteral("下一步"); }

    // "上一步".
    void back();
    // "下一步": true when the press finishes the wizard (apply and close).
    bool next();

    QVariant value(int record) const { return values_.value(record); }
    void setValue(int record, const QVariant &v);
    // Gives every changed value to the option store as a user change.
    void apply();

private:
    SettingsRules &settings_;
    QHash<int, QVariant> values_;
    int page_ = 0;
    bool finishing_ = false;
};

} // namespace orv
