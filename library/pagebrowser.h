#pragma once
// A web page view as the collection window uses it. The program's own
// view is Qt WebEngine, kept in a module beside the program that is
// opened the first time the window opens (it is large, and the player
// starts without it); without the module a plain view stands in.
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace orv {

class PageBrowser {
public:
    virtual ~PageBrowser() = default;
    virtual QWidget *widget() = 0;
    virtual void go(const QUrl &url) = 0;
    virtual bool back() = 0;
    virtual bool forward() = 0;
    virtual void stop() = 0;
    virtual QUrl url() const = 0;
    virtual bool busy() const = 0;
    // The document as loaded (the page's DOM written out), when ready.
    virtual void document(std::function<void(const QString &html)> done) = 0;

    std::function<void(bool ok)> loaded;
    std::function<void(const QString &)> titleChanged, statusText;
    std::function<void(int percent)> progress;
};

// Opens the WebEngine module from `programFolder` when there is one,
// else a plain view that fetches pages itself.
PageBrowser *createPageBrowser(const QString &programFolder, QWidget *parent);

} // namespace orv

// The module's entry point.
extern "C" orv::PageBrowser *orvaneCreatePageBrowser(QWidget *parent);
