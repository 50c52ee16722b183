#include "platform/vcl/ErrorReportBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace glyph {

int titleFittingWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = metrics.height() * 3 / 2;
    // The window's icon, three buttons, and one more for the paddings around and between them.
    return metrics.horizontalAdvance(title) + 5 * bar;
}

void showErrorReportBox(const QString& title, const QString& text, QWidget* owner)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
    // Qt sizes a message box to its text and leaves the title about 50 pixels beside it: too
    // few for a title bar with an icon and buttons, which then cuts the title. A row of the
    // title's width under the box's own rows makes it wide enough; Qt keeps the width of its
    // layout when it fixes the box's size.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(titleFittingWidth(title), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

} // namespace glyph
