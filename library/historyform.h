#pragma once
// The multi-purpose dialog in its history form: the played movies, newest
// first, with "导出列表" and "清空记录".
#include "library/historybook.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {

class LibraryHost;

class HistoryForm : public QDialog {
    Q_OBJECT
public:
    HistoryForm(LibraryHost &host, const QString &historyFile, const QString &listsFolder, QWidget *parent = nullptr);

    // Reads the history (up to maximum entries) and shows the window.
    void showHistory(int maximum);
    HistoryBook &book() { return book_; }

    void pressExport(); // the first button
    void pressClear();  // the second button
    void replay(int row);

private:
    void place();

    LibraryHost &host_;
    HistoryBook book_;
    QListWidget *list1_;
    QLabel *prompt_;
    QLineEdit *text1_;
    QPushButton *command1_, *command2_, *cancel_;
};

} // namespace orv
