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
    // GB18030 keeps only ASCII in one byte: every other character takes two
    // or four, so counting them needs no encoding.
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString dynamicCaption(const QString &text)
{
    return text + QString(doubleByteCount(text), QLatin1Char(' '));
}

} // namespace orv::text
