/*
 * A QListWidget whose rows are painted by a friend delegate. The delegate reads the list's private
 * style, colours, picture, alignment and offset directly, and each setter repaints the viewport so
 * a change shows at once. Colours are held as platform integers in 0x00BBGGRR order and converted
 * by fromPlatform(). styleForOption() maps a settings option index to a Style value.
 */
#include "player/app/brelwicklist.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

namespace orv {

namespace {
QColor fromPlatform(qint32 c)
{
    // The low byte is red: 0x000000FF is pure red and 0x00FF0000 is pure blue.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
} // namespace

class BrelwickDelegate : public QStyledItemDelegate {
public:
    explicit BrelwickDelegate(BrelwickList *list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // Unselected rows get no background painted here, only their text.
        const bool selected = opt.state & QStyle::State_Selected;
        const QRect r = opt.rect;
        const ListColours &c = list_->colours_;
        p->save();
        if (selected) {
            switch (list_->style_) {
            case BrelwickList::VerticalGradient:
            case BrelwickList::HorizontalGradient: {
                const bool vertical = list_->style_ == BrelwickList::VerticalGradient;
                // The vertical gradient runs from the top to the bottom edge and the horizontal
                // one from left to right, both from gradient1 to gradient2.
                QLinearGradient g(r.topLeft(), vertical ? QPointF(r.bottomLeft()) : QPointF(r.topRight()));
                g.setColorAt(0, fromPlatform(c.gradient1));
                g.setColorAt(1, fromPlatform(c.gradient2));
                p->fillRect(r, g);
                break;
            }
            case BrelwickList::Framed:
                p->setPen(fromPlatform(c.border));
                // The rectangle is shrunk by one pixel so the one-pixel frame stays inside the
                // row.
                p->drawRect(r.adjusted(0, 0, -1, -1));
                break;
            case BrelwickList::Underline:
                p->setPen(QPen(fromPlatform(c.border), 1));
                p->drawLine(r.bottomLeft(), r.bottomRight());
                break;
            case BrelwickList::Picture:
                if (!list_->picture_.isNull())
                    p->drawPixmap(r, list_->picture_);
                else
                    p->fillRect(r, fromPlatform(c.selected));
                break;
            default:
                // The default case covers Single and any style value outside the enum.
                p->fillRect(r, fromPlatform(c.selected));
                break;
            }
        }
        // Framed and Underline leave the row background unfilled, so their selected text keeps the
        // palette's text colour.
        const bool coloured = list_->style_ == BrelwickList::Single || list_->style_ == BrelwickList::VerticalGradient
                           || list_->style_ == BrelwickList::HorizontalGradient || list_->style_ == BrelwickList::Picture;
        p->setPen(selected && coloured ? fromPlatform(c.selectedText) : opt.palette.color(QPalette::Text));
        p->setFont(opt.font);
        const Qt::Alignment a[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // Three pixels of padding on each side; the offset moves only the left edge.
        const QRect textRect = r.adjusted(3 + list_->offset_, 0, -3, 0);
        // align_ is clamped again here, so any value indexes the table within 0..2.
        p->drawText(textRect, int(a[std::clamp(list_->align_, 0, 2)] | Qt::AlignVCenter), index.data().toString());
        p->restore();
    }

private:
    BrelwickList *list_;
};

BrelwickList::BrelwickList(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new BrelwickDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // HScroll3 does this job
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
}

int BrelwickList::styleForOption(int option)
{
    static const int styles[] = {Single, Underline, Framed, VerticalGradient, HorizontalGradient, Picture};
    // Example: option 1 gives Underline (5) and option 3 gives VerticalGradient (2). Any option
    // outside 0..5 gives Single.
    return option >= 0 && option < 6 ? styles[option] : Single;
}

void BrelwickList::setHighlightStyle(int style)
{
    style_ = style;
    viewport()->update();
}

void BrelwickList::setHighlightColours(const ListColours &c)
{
    colours_ = c;
    viewport()->update();
}

void BrelwickList::setHighlightPicture(const QPixmap &pm)
{
    picture_ = pm;
    viewport()->update();
}

void BrelwickList::setRowAlignment(int a)
{
    // Out-of-range values are clamped, so -1 becomes left and 7 becomes right.
    align_ = std::clamp(a, 0, 2);
    viewport()->update();
}

void BrelwickList::setHorizontalOffset(int px)
{
    offset_ = px;
    viewport()->update();
}

void BrelwickList::selectInverse()
{
    // Each row's selection is flipped one item at a time.
    for (int i = 0; i < count(); ++i)
        item(i)->setSelected(!item(i)->isSelected());
}

int BrelwickList::rowUnder(const QPoint &pos) const
{
    const QListWidgetItem *it = itemAt(pos);
    // Returns -1 when the point is not over any row.
    return it ? row(it) : -1;
}

} // namespace orv
