// The collection window's page view on Qt WebEngine, built as a module the
// player opens only when the window is first used.
#include "library/pagebrowser.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Adapts a QWebEngineView to the PageBrowser interface, forwarding the view's signals to whichever
// callbacks the caller has set.
class WebEngineBrowser final : public orv::PageBrowser {
public:
    // The view gets parent as its Qt parent, which owns and deletes it; each connection uses the
    // view as context, so it ends when the view is destroyed.
    explicit WebEngineBrowser(QWidget *parent) : view_(new QWebEngineView(parent))
    {
        QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] { busy_ = true; });
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
            busy_ = false;
            // Each callback runs only when set; busy_ is already false when loaded runs, so busy()
            // reads false inside it.
            if (loaded)
                loaded(ok);
        });
        QObject::connect(view_, &QWebEngineView::loadProgress, view_, [this](int p) {
            if (progress)
                progress(p);
        });
        QObject::connect(view_, &QWebEngineView::titleChanged, view_, [this](const QString &t) {
            if (titleChanged)
                titleChanged(t);
        });
        QObject::connect(view_->page(), &QWebEnginePage::linkHovered, view_, [this](const QString &t) {
            if (statusText)
                statusText(t);
        });
    }
    QWidget *widget() override { return view_; }
    void go(const QUrl &url) override { view_->load(url); }
    // Returns false without navigating when history has no earlier page; forward works the same
    // way.
    bool back() override
    {
        if (!view_->history()->canGoBack())
            return false;
        view_->back();
        return true;
    }
    bool forward() override
    {
        if (!view_->history()->canGoForward())
            return false;
        view_->forward();
        return true;
    }
    void stop() override { view_->stop(); }
    QUrl url() const override { return view_->url(); }
    bool busy() const override { return busy_; }
    // Asynchronous: done runs later with the markup as text, and done is copied into the
    // JavaScript callback.
    void document(std::function<void(const QString &)> done) override
    {
        // The DOM as it stands, links and movies the page's scripts added included.
        view_->page()->runJavaScript(QStringLiteral("document.documentElement.outerHTML"),
                                     [done](const QVariant &v) { done(v.toString()); });
    }

private:
    QWebEngineView *view_;
    bool busy_ = false;
};

} // namespace

// Unmangled C name so the player can look the factory up in the loaded module; each call returns a
// new browser.
extern "C" Q_DECL_EXPORT orv::PageBrowser *orvaneCreatePageBrowser(QWidget *parent)
{
    return new WebEngineBrowser(parent);
}
