#pragma once
// Collecting movies from web pages, apart from any browser: the addresses
// of a document's links, pictures and embedded movies, resolved against
// the page, and the list rules of the collection window.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orv::WebLinks {

// In document order: a[href], img[src], embed[src], object[data] and an
// object's "movie" parameter; relative addresses resolved against `page`
// (and a <base href> when the document has one). Addresses that are not
// http(s), ftp or file are left out; an address carrying a query after
// ".swf" is cut right after ".swf" for embedded movies.
QStringList collect(const QString &html, const QUrl &page);

// The SWF filter and the kind buttons: exact lower-case endings.
QStringList swfOnly(const QStringList &all);            // ends in ".swf"
QStringList byKind(const QStringList &all, const char *three); // "swf", "jpg"
// What a double click on a collected address does.
enum class Open { AddToList, Go, Nothing };
Open onDoubleClick(const QString &address);
// The nine preset addresses of the address field.
QStringList presets();

} // namespace orv::WebLinks
