/*
 * Gives the collection window a page view: createPageBrowser uses the WebEngine module's factory
 * when it resolves, otherwise PlainBrowser fetches pages itself and shows them as rich text.
 * PlainBrowser keeps at most one request; reply_ names it, and go or stop clears it so that a
 * reply finishing late is ignored. It reports to its owner through loaded, titleChanged and
 * progress.
 */
#include "library/pagebrowser.h"

#include <QFile>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTextBrowser>

namespace orv {

namespace {

// Without the WebEngine module: pages are fetched and shown as rich text.
class PlainBrowser final : public PageBrowser {
public:
    // The view does not follow clicked links itself.
    explicit PlainBrowser(QWidget *parent) : view_(new QTextBrowser(parent)) { view_->setOpenLinks(false); }
    ~PlainBrowser() override = default;
    QWidget *widget() override { return view_; }
    void go(const QUrl &url) override
    {
        stop();
        url_ = url;
        // Files are read from disk; an about: URL has no local path, so it gives an empty page,
        // which is still reported as loaded.
        if (url.isLocalFile() || url.scheme() == QLatin1String("about")) {
            QFile f(url.toLocalFile());
            html_ = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            show(true);
            return;
        }
        QNetworkRequest req(url);
        // Redirects are followed unless they lower security; a transfer stalled for 20 s fails.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        req.setTransferTimeout(20000);
        reply_ = net_.get(req);
        QNetworkReply *r = reply_;
        QObject::connect(r, &QNetworkReply::downloadProgress, r, [this, r](qint64 got, qint64 total) {
            // Downloads past 8 MiB (8 << 20 bytes) are aborted; progress is told only when the
            // size is known, e.g. 2 of 4 MB gives 50.
            if (got > (qint64(8) << 20))
                r->abort();
            else if (progress && total > 0)
                progress(int(got * 100 / total));
        });
        QObject::connect(r, &QNetworkReply::finished, r, [this, r] {
            r->deleteLater();
            // A reply replaced by a later go or stop is discarded.
            if (reply_ != r)
                return;
            reply_ = nullptr;
            const bool ok = r->error() == QNetworkReply::NoError;
            html_ = ok ? QString::fromUtf8(r->readAll()) : QString();
            // On success the URL becomes the final one after redirects.
            if (ok)
                url_ = r->url();
            show(ok);
        });
    }
    // No history is kept, so back and forward always fail.
    bool back() override { return false; }
    bool forward() override { return false; }
    void stop() override
    {
        if (reply_) {
            QNetworkReply *r = reply_;
            // reply_ is cleared before abort, so the finished handler abort triggers sees a stale
            // reply and shows nothing.
            reply_ = nullptr;
            r->abort();
        }
    }
    QUrl url() const override { return url_; }
    bool busy() const override { return reply_ != nullptr; }
    // Returns the last fetched HTML at once.
    void document(std::function<void(const QString &)> done) override { done(html_); }

private:
    void show(bool ok)
    {
        // The view can be deleted with its parent widget while the browser lives on.
        if (view_)
            view_->setHtml(html_);
        if (titleChanged && view_)
            titleChanged(view_->documentTitle());
        if (loaded)
            loaded(ok);
    }
    QPointer<QTextBrowser> view_;
    QNetworkAccessManager net_;
    QPointer<QNetworkReply> reply_;
    QUrl url_;
    QString html_;
};

} // namespace

PageBrowser *createPageBrowser(const QString &programFolder, QWidget *parent)
{
    // The static library is set up on the first call with that call's folder, and every later call
    // reuses it.
    static QLibrary module(programFolder + QStringLiteral("/liborvane_web.so"));
    using Create = PageBrowser *(*)(QWidget *);
    if (auto create = reinterpret_cast<Create>(module.resolve("orvaneCreatePageBrowser")))
        if (PageBrowser *b = create(parent))
            return b;
    return new PlainBrowser(parent);
}

} // namespace orv
