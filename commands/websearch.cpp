/*
 * Builds search addresses from a table of six services and shows a dialog that asks for the term.
 * address percent-encodes the term and splices it between each service's fixed pieces. The dialog
 * keeps the chosen service in service_ and stores choices 1 to 4 in Options. On search it hands
 * the address to the open callback, which by default goes to the desktop's browser, and closing
 * emits closed after the base handling.
 */
#include "commands/websearch.h"

#include "player/core/options.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv {

namespace WebSearch {

namespace {
// An address is host + path + before + term + after; when twice is set, the term follows again and
// then tail.
struct Service {
    const char *name, *host, *path, *before, *after;
    bool twice; // the term a second time, after `after`
    const char *tail;
};
// Hosts are ours to choose (current engines); paths and queries as given.
const Service kServices_[] = {
    {"百度", "https://www.baidu.com", "/m", "?tn=baidump3&ct=134217728&rn=&word=", "&lm=6", false, ""},
    {"雅虎", "https://search.yahoo.com", "/search", "?p=", "&mimetype=flash&source=yisou_music_hp_search", false, ""},
    {"Google", "https://www.google.com", "/search", "?hl=zh-CN&q=", "+filetype%3Aswf&btnG=Google+", true, "&lr="},
    {"TOM", "https://search.tom.com", "/searchmp3.php", "?word=", "&mimetype=swf&source=yisou_music_result_topsearch", false, ""},
    {"中搜", "https://www.zhongsou.com", "/zsflash.cgi", "?word=", "&webid=&lg=&sr=", false, ""},
    {"闪搜", "https://www.sogou.com", "/flashsou.php", "?page=1&word=", "", false, ""},
};
} // namespace

QString serviceName(int service)
{
    // Numbers are 1-based; anything outside 1 to 6 gives an empty name.
    return service >= 1 && service <= kServices ? QString::fromUtf8(kServices_[service - 1].name) : QString();
}

QString address(int service, const QString &term)
{
    if (service < 1 || service > kServices)
        return {};
    const Service &s = kServices_[service - 1];
    // E.g. "a b" becomes "a%20b", so for service 6 the address ends in "word=a%20b".
    const QString t = QString::fromLatin1(QUrl::toPercentEncoding(term));
    QString a = QLatin1String(s.host) + QLatin1String(s.path) + QLatin1String(s.before) + t + QLatin1String(s.after);
    if (s.twice)
        a += t + QLatin1String(s.tail);
    return a;
}

int storedService(const QString &record)
{
    bool ok = false;
    const int n = record.trimmed().toInt(&ok);
    // Trimmed before reading: " 3 " gives 3, while "5", "0" or non-numeric text give 1.
    return ok && n >= 1 && n <= 4 ? n : 1;
}

} // namespace WebSearch

WebSearchDialog::WebSearchDialog(Options &options, QWidget *parent) : QDialog(parent), options_(options)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("- 搜索网络资源 -"));
    auto *v = new QVBoxLayout(this);
    auto *prompt = new QLabel(QStringLiteral("请输入搜索目标："));
    prompt->setObjectName(QStringLiteral("Label1"));
    term_ = new QLineEdit;
    term_->setObjectName(QStringLiteral("Text1"));
    term_->setToolTip(QStringLiteral("搜索目标"));
    v->addWidget(prompt);
    v->addWidget(term_);
    auto *frame = new QGroupBox(QStringLiteral("引擎："));
    frame->setObjectName(QStringLiteral("FrameSearch"));
    auto *g = new QGridLayout(frame);
    for (int i = 0; i < WebSearch::kServices; ++i) {
        auto *b = new QRadioButton(WebSearch::serviceName(i + 1));
        b->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        options_buttons_[i] = b;
        // Three per row: services 1 to 3 fill the first row and 4 to 6 the second.
        g->addWidget(b, i / 3, i % 3);
        connect(b, &QRadioButton::clicked, this, [this, i] { choose(i + 1); });
    }
    v->addWidget(frame);
    auto *help = new QLabel(QStringLiteral("输入动画的名称（可以加上演唱者的名字），然后单击“搜索”，\n在浏览器中查看搜索引擎找到的 Flash 动画。"));
    help->setObjectName(QStringLiteral("LabelHelp"));
    v->addWidget(help);
    auto *row = new QHBoxLayout;
    auto *go = new QPushButton(QStringLiteral("搜索"));
    go->setObjectName(QStringLiteral("Command1"));
    go->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("Command2"));
    row->addStretch();
    row->addWidget(go);
    row->addWidget(cancel);
    v->addLayout(row);
    connect(go, &QPushButton::clicked, this, &WebSearchDialog::search);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    open = [](const QUrl &u) { QDesktopServices::openUrl(u); };
    tell = [this](const QString &t) { QMessageBox::information(this, QStringLiteral("搜索"), t); };
    // The service remembered in record 22 is chosen at loading.
    service_ = WebSearch::storedService(options_.text(Sets::SearchService));
    // storedService returns only 1 to 4, so this index is always in range.
    options_buttons_[service_ - 1]->setChecked(true);
}

void WebSearchDialog::choose(int service)
{
    // Out-of-range numbers change nothing.
    if (service < 1 || service > WebSearch::kServices)
        return;
    service_ = service;
    options_buttons_[service - 1]->setChecked(true);
    // The first four are remembered; 中搜 and 闪搜 are not.
    if (service <= 4)
        options_.set(Sets::SearchService, QString::number(service));
}

bool WebSearchDialog::search()
{
    // Only an empty text is refused; a term of blanks passes and is encoded as %20.
    if (term_->text().isEmpty()) {
        tell(QStringLiteral("请输入要搜索的内容"));
        term_->setFocus();
        return false;
    }
    // StrictMode makes QUrl flag malformed input as invalid instead of correcting it.
    open(QUrl(WebSearch::address(service_, term_->text()), QUrl::StrictMode));
    return true;
}

void WebSearchDialog::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e);
    emit closed();
}

} // namespace orv
