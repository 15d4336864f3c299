/*
 * Keeps the wizard's page position and a snapshot of its records; edits change only the snapshot,
 * and apply writes back the values that differ.
 */
#include "commands/form6rules.h"

#include "player/core/records.h"

namespace orv {

WizardRules::WizardRules(SettingsRules &settings) : settings_(settings)
{
    // The snapshot is taken once, here; later changes to the store are not seen by the wizard.
    for (int r : allRecords())
        values_.insert(r, settings_.options().value(r));
}

QList<int> WizardRules::records(int page)
{
    switch (page) {
    case 0: return {Sets::FilterLowersQuality, Sets::Shortcuts, Sets::AllowDrop, Sets::NoFlashMenu, Sets::MinimiseToTray};
    case 1:
        return {Sets::SingleInstance, Sets::Resume, Sets::ResumeSaveMode, Sets::CentreOnStart, Sets::RandomSkin,
                Sets::ShowLogo};
    case 2: return {Sets::TimeDisplay, Sets::SkipPause, Sets::PlayButtonNoOpen, Sets::AutoPlayAdded};
    case 3: return {Sets::FilterColourDialog, Sets::HidePanelMode, Sets::PipSize, Sets::PipContent};
    default: return {};
    }
}

QList<int> WizardRules::allRecords()
{
    QList<int> out;
    for (int p = 0; p < 4; ++p)
        out << records(p);
    return out;
}

QString WizardRules::caption() const
{
    return QStringLiteral("设置向导 %1/4").arg(page_ + 1);
}

void WizardRules::back()
{
    page_ = std::max(0, page_ - 1);
}

bool WizardRules::next()
{
    // Going from page 2 to 3 sets finishing_ and returns false, which relabels the button 完成; the
    // next press returns true.
    if (finishing_)
        return true;
    if (page_ < 3)
        ++page_;
    if (page_ == 3)
        finishing_ = true;
    return false;
}

void WizardRules::setValue(int record, const QVariant &v)
{
    // Records outside the four pages are ignored.
    if (values_.contains(record))
        values_.insert(record, v);
}

void WizardRules::apply()
{
    Options &o = settings_.options();
    for (int r : allRecords()) {
        const QVariant v = values_.value(r);
        // Null values, and values equal to the stored one when compared as strings, are skipped.
        if (v.isNull() || v.toString() == o.value(r).toString())
            continue;
        const Sets::Info *info = Sets::info(r);
        // Tick boxes go the dialog's way, so their exclusions hold too.
        const bool isTick = info && info->enc == Sets::Enc::I && r != Sets::PipSize && r != Sets::ResumeSaveMode;
        // Integer records other than PipSize and ResumeSaveMode count as ticks and go through
        // setTick, so ticking Resume also clears NoSaveOnExit.
        if (isTick)
            settings_.setTick(r, v.toInt() == 1);
        else
            o.set(r, v);
    }
}

} // namespace orv
