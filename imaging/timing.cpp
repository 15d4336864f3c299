/*
 * Formats a duration with up to four decimals and no trailing zeros or point, e.g. 12.5 becomes
 * "12.5" and 3.0 becomes "3" before "ms".
 */
#include "imaging/timing.h"

namespace orv::mBase {

QString elapsedText(double milliseconds)
{
    QString number = QString::number(milliseconds, 'f', 4);
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return QStringLiteral("处理时间：") + number + QStringLiteral("ms");
}

} // namespace orv::mBase
