#pragma once
// Web search for Flash movies: the six services, their search addresses
// and the dialog that asks for the term.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QLineEdit;
class QRadioButton;

namespace orv {

class Options;

namespace WebSearch {
constexpr int kServices = 6; // 1 百度, 2 雅虎, 3 Google, 4 TOM, 5 中搜, 6 闪搜
QString serviceName(int service);
// The search address for a term. The term is percent-encoded as UTF-8, so
// "&", "#", "=" and blanks stay part of it; the rest is as the table has it.
QString address(int service, const QString &term);
// The service record 22 names (1 ... 4); 1 when it names none.
int storedService(const QString &record);
} // namespace WebSearch

class WebSearchDialog : public QDialog {
    Q_OBJECT
public:
    WebSearchDialog(Options &options, QWidget *parent = nullptr);
    void choose(int service);
    int service() const { return service_; }
    // "搜索": false (after the message) for an empty term.
    bool search();
    QLineEdit *termBox() const { return term_; }

    std::function<void(const QUrl &)> open;        // the user's browser
    std::function<void(const QString &)> tell;     // messages

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    Options &options_;
    QLineEdit *term_;
    QRadioButton *options_buttons_[WebSearch::kServices] = {};
    int service_ = 1;
};

} // namespace orv
