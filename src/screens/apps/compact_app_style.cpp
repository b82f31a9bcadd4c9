/*
 * Hands the QML engine a new CompactAppStyle as its singleton instance.
 */
#include "screens/apps/compact_app_style.h"

namespace vesk {

CompactAppStyle* CompactAppStyle::create(QQmlEngine*, QJSEngine*)
{
    return new CompactAppStyle;
}

} // namespace vesk
