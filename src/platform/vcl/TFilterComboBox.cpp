#include "platform/vcl/TFilterComboBox.h"

#include "platform/vcl/HandlerGuard.h"

TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // activated: the user's choice by mouse, key or wheel, never a change made in code.
    connect(this, &QComboBox::activated, this,
            [this](int index) { glyph::guarded([&] { choose(index); }); });
    setFilter(QStringLiteral("すべてのファイル (*.*)|*.*"));
}

void TFilterComboBox::setFilter(const QString& filter)
{
    filter_ = filter;
    clear();
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString mask = i + 1 < parts.size() ? parts[i + 1] : QString();
        addItem(parts[i], mask.isEmpty() ? QStringLiteral("*.*") : mask);
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
}

QString TFilterComboBox::Mask() const
{
    return currentIndex() >= 0 ? currentData().toString() : QStringLiteral("*.*");
}

void TFilterComboBox::choose(int index)
{
    if (!fileList_ || index < 0)
        return;
    try {
        fileList_->setMask(itemData(index).toString());
    } catch (...) {
        // The file list kept its mask: show the entry that gives it (the first such), so that the
        // box and the list stay in step, then let the failure be reported.
        const int inForce = findData(fileList_->Mask());
        if (inForce >= 0)
            setCurrentIndex(inForce);
        throw;
    }
}
