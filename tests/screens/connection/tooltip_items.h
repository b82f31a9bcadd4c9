#pragma once
// Finding the tool tips shown in a window: they live in the window's overlay, each in its
// pop-up's item.

#include <QQuickItem>
#include <QString>

namespace vesk::test {

inline QQuickItem* popupItemOf(QQuickItem* item)
{
    while (item && qstrcmp(item->metaObject()->className(), "QQuickPopupItem") != 0) {
        item = item->parentItem();
    }
    return item;
}

// The text item of a shown tooltip, found by its text.
inline QQuickItem* shownTooltipText(QQuickItem* at, const QString& text)
{
    if (at->property("text").toString() == text && at->isVisible() && at->inherits("QQuickText") &&
        popupItemOf(at)) {
        return at;
    }
    for (QQuickItem* child : at->childItems()) {
        if (QQuickItem* found = shownTooltipText(child, text)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace vesk::test
