#pragma once
// The favourites window "Flash收藏夹": the group tree, the items of the
// current group, the input strip for group names and a preview player.
#include "library/favouritesbook.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

class FlashPlayer;
class LibraryHost;

class Form9 : public QWidget {
    Q_OBJECT
public:
    Form9(LibraryHost &host, const QString &favFolder, const QString &listsFolder, QWidget *parent = nullptr);

    // Builds the tree and puts the window above the others.
    void open();
    FavouritesBook &book() { return book_; }

    // The commands of the buttons and the menu.
    void addFile();    // Command3
    void addCurrent(); // Command2
    void addList();    // Command9
    void removeItem(); // Command4
    void startNewGroup();    // Command5
    void startRename();      // Command6
    void deleteGroup();      // Command7
    void confirmInput();     // InputCmd
    void exportList();       // "导出列表文件(&O)"

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildTree();
    void nodeClicked(QTreeWidgetItem *item);
    void fillList(int select = -1);
    void itemClicked(int row);
    void showStrip(const QString &caption, const QString &text);
    void setStripShown(bool shown);
    void notify(const Notice &n);

    LibraryHost &host_;
    FavouritesBook book_;
    QTreeWidget *tree_;
    QListWidget *list_;
    QPushButton *command2_, *command3_, *command4_, *command5_, *command6_, *command7_, *command9_;
    QWidget *inputPic_, *groupButtons_;
    QLineEdit *inputText_;
    QPushButton *inputCmd_;
    QLabel *label3_;
    FlashPlayer *flash1_;
    bool building_ = false; // filling the tree or list is no click
};

} // namespace orv
