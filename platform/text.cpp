#include "platform/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace orv::text {

QByteArray encode(QStringView text)
{
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder dec("GB18030");
    return dec.decode(bytes);
}

int doubleByteCount(QStringView text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].unicode() < 0x80) {
            ++i;
            continue;
        }
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        if (encode(text.mid(i, len)).size() > 1)
            ++count;
        i += len;
    }
    return count;
}

QString dynamicCaption(const QString &text)
{
    return text + QString(doubleByteCount(text), QLatin1Char(' '));
}

} // namespace orv::text
