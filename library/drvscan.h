#pragma once
// The search window "查找本地 Flash 文件": walks a folder tree for movies,
// lists them, previews the chosen one in a corner and exports the list. In
// cache mode it is fixed on the web cache folder.
#include "library/folderwalk.h"

#include <QMainWindow>
#include <QTimer>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {

class FlashPlayer;
class LibraryHost;

class DrvScan : public QMainWindow {
    Q_OBJECT
public:
    DrvScan(LibraryHost &host, const QString &listsFolder, QWidget *parent = nullptr);
    ~DrvScan() override;

    // Cache mode: caption, fixed read-only folder, no browse button.
    void setCacheMode(const QString &cacheFolder);
    bool cacheMode() const;

    void startOrStop(); // "开始搜索(&F)" / "停止搜索(&S)"
    void stopSearch();
    bool searching() const { return searching_; }
    void exportList();  // "导出列表(&O)"
    void saveAs();      // "另存为..."
    void setCorner(int corner);
    int corner() const { return corner_; }
    const QStringList &results() const { return results_; }
    QString previewed() const { return previewed_; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void poll();
    void finish();
    void place();
    void printStatus(const QString &text);

    LibraryHost &host_;
    QString lists_;
    FolderWalk walk_;
    QTimer pollTimer_;
    bool searching_ = false;
    int corner_ = 2;
    QStringList results_;
    QString previewed_;
    QLineEdit *text1_;
    QPushButton *command1_;
    QListWidget *list1_;
    QLabel *picture1_, *label1_;
    FlashPlayer *flash1_;
    QAction *startAction_, *showPreview_;
};

} // namespace orv
