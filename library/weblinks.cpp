/*
 * Finds addresses in raw HTML with regular expressions rather than a parser. collect strips
 * comments and walks every opening tag in order. A BASE tag changes the base for the tags after
 * it. For A, IMG, EMBED, OBJECT and movie PARAM tags, the one relevant attribute goes through
 * attribute, decodeEntities and resolve to become an absolute address. The other functions work on
 * the resulting list: exact-ending filters, the double-click rule and the fixed presets.
 */
#include "library/weblinks.h"

#include <QRegularExpression>

namespace orv::WebLinks {

namespace {

// Attribute value of one tag's text, by name (case-insensitive).
QString attribute(const QString &tag, const QString &name)
{
    // Groups 2 to 4 hold a double-quoted, single-quoted or bare value; a name written without '='
    // matches with all three empty.
    static const QRegularExpression attr(
        QStringLiteral(R"attr(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*(?:=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?)attr"));
    // Matching starts at the first whitespace, so the tag's own name is never read as an
    // attribute; a tag with no space starts at its end and yields nothing.
    auto it = attr.globalMatch(tag, tag.indexOf(QLatin1Char(' ')) < 0 ? tag.size() : tag.indexOf(QRegularExpression(QStringLiteral("\\s"))));
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) == 0) {
            // The first attribute of that name decides; one written without a value gives an empty
            // string.
            for (int g = 2; g <= 4; ++g)
                if (m.capturedStart(g) >= 0)
                    return m.captured(g);
            return {};
        }
    }
    return {};
}

// Only these five entities become characters again; any other entity stays as written, and the
// result is trimmed.
QString decodeEntities(QString s)
{
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    return s.trimmed();
}

QString resolve(const QUrl &base, const QString &value)
{
    if (value.isEmpty())
        return {};
    const QUrl u = base.resolved(QUrl(decodeEntities(value)));
    const QString scheme = u.scheme().toLower();
    // Anything else, such as javascript: or mailto:, gives an empty result, which collect skips.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp")
        && scheme != QLatin1String("file"))
        return {};
    return u.toString(QUrl::FullyEncoded);
}

// A movie address ends at its ".swf".
QString cutAfterSwf(const QString &a)
{
    const qsizetype i = a.indexOf(QLatin1String(".swf"), 0, Qt::CaseInsensitive);
    return i >= 0 ? a.left(i + 4) : a;
}

} // namespace

QStringList collect(const QString &html, const QUrl &page)
{
    QStringList out;
    QUrl base = page;
    static const QRegularExpression tagRe(QStringLiteral(R"(<\s*([A-Za-z]+)\b([^>]*)>)"));
    // Removed before tag matching so links inside commented-out markup are not collected; lazy
    // matching ends each comment at its first '-->'.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    QString doc = html;
    doc.remove(comment);
    auto it = tagRe.globalMatch(doc);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString name = m.captured(1).toUpper();
        // Name and attributes without the angle brackets, the form attribute() reads.
        const QString tag = m.captured(1) + m.captured(2);
        if (name == QLatin1String("BASE")) {
            const QString href = attribute(tag, QStringLiteral("href"));
            if (!href.isEmpty())
                base = page.resolved(QUrl(decodeEntities(href)));
            continue;
        }
        QString found;
        bool movie = false;
        if (name == QLatin1String("A"))
            found = resolve(base, attribute(tag, QStringLiteral("href")));
        else if (name == QLatin1String("IMG"))
            found = resolve(base, attribute(tag, QStringLiteral("src")));
        else if (name == QLatin1String("EMBED")) {
            found = resolve(base, attribute(tag, QStringLiteral("src")));
            movie = true;
        } else if (name == QLatin1String("OBJECT")) {
            found = resolve(base, attribute(tag, QStringLiteral("data")));
            movie = true;
        } else if (name == QLatin1String("PARAM")) {
            const QString n = attribute(tag, QStringLiteral("name")).toLower();
            if (n == QLatin1String("movie") || n == QLatin1String("src")) {
                found = resolve(base, attribute(tag, QStringLiteral("value")));
                movie = true;
            }
        }
        if (found.isEmpty())
            continue;
        if (movie)
            found = cutAfterSwf(found);
        // Duplicates are kept, in document order.
        out << found;
    }
    return out;
}

QStringList swfOnly(const QStringList &all)
{
    QStringList out;
    // Case-sensitive: an address ending '.SWF' is left out.
    for (const QString &a : all)
        if (a.endsWith(QLatin1String(".swf")))
            out << a;
    return out;
}

QStringList byKind(const QStringList &all, const char *three)
{
    QStringList out;
    // The ending is compared exactly as passed, case-sensitive and with no dot added.
    for (const QString &a : all)
        if (a.endsWith(QLatin1String(three)))
            out << a;
    return out;
}

Open onDoubleClick(const QString &address)
{
    // The last four characters decide, case-sensitively: 'a.jpg' is added to the list, 'a.gif'
    // does nothing, and 'a.JPG' or any shorter address is opened.
    const QString end = address.right(4);
    if (end == QLatin1String(".swf") || end == QLatin1String(".jpg"))
        return Open::AddToList;
    if (end == QLatin1String(".gif"))
        return Open::Nothing;
    return Open::Go;
}

QStringList presets()
{
    // Live archives of Flash movies and games.
    return {QStringLiteral("https://flashpointarchive.org/"),
            QStringLiteral("https://www.newgrounds.com/portal"),
            QStringLiteral("https://archive.org/details/softwarelibrary_flash"),
            QStringLiteral("https://archive.org/details/softwarelibrary_flash_games"),
            QStringLiteral("https://www.flashmuseum.org/"),
            QStringLiteral("https://ruffle.rs/demo/"),
            QStringLiteral("https://www.albinoblacksheep.com/flash/"),
            QStringLiteral("https://www.crazymonkeygames.com/"),
            QStringLiteral("https://www.kongregate.com/")};
}

} // namespace orv::WebLinks
