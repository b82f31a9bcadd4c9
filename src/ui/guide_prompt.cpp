/*
 * Answers the guide views' questions with functions that keep no state: which label a step shows,
 * whether a key dismisses, which page follows and what the pager barrier says. Card geometry is
 * passed on to the prompt placement code, and QML reaches everything through one shared object.
 */
#include "ui/guide_prompt.h"

#include "ui/prompt_placement.h"

#include <QJSEngine>

#include <algorithm>

namespace vesk {

QString tutorialMainLabel(TutorialLabelFlags flags, const std::optional<QString>& nextLabel)
{
    // Any given label wins, even an empty one.
    if (nextLabel) {
        return *nextLabel;
    }
    // Order matters: a last step that is not anchored still says "Start", and an anchored last
    // step says "Finish" even when its action is done.
    if (!flags.anchored) {
        return QStringLiteral("Start");
    }
    if (flags.isLast) {
        return QStringLiteral("Finish");
    }
    if (flags.actionDone) {
        return QStringLiteral("Continue");
    }
    return QStringLiteral("Next");
}

GuidePrompts* GuidePrompts::create(QQmlEngine*, QJSEngine*)
{
    static GuidePrompts* const prompts = new GuidePrompts();
    QJSEngine::setObjectOwnership(prompts, QJSEngine::CppOwnership);
    return prompts;
}

QString GuidePrompts::mainLabel(bool anchored, bool actionDone, bool isLast,
                                const QVariant& nextLabel)
{
    std::optional<QString> label;
    if (nextLabel.isValid() && !nextLabel.isNull()) {
        label = nextLabel.toString();
    }
    // The flags are filled by position and are all bool, so reordering the struct's fields would
    // swap meanings without a compile error.
    return tutorialMainLabel({anchored, actionDone, isLast}, label);
}

bool GuidePrompts::isDismissKey(int key, int modifiers)
{
    // The keypad bit is masked out first; Shift+Escape still leaves a modifier and is refused.
    return key == Qt::Key_Escape && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

int GuidePrompts::pagerPreviousPage(int page)
{
    return std::max(page - 1, 0);
}

int GuidePrompts::pagerNextPage(int page)
{
    // No upper limit applies here: page 2 gives 3.
    return page + 1;
}

QString GuidePrompts::pagerBarrierLabel(int page)
{
    return page == 2 ? QStringLiteral("Close") : QStringLiteral("Next tutorial page");
}

QString GuidePrompts::pagerBarrierHint(int page)
{
    return page == 2 ? QStringLiteral("Finish tutorial") : QStringLiteral("Continue");
}

bool GuidePrompts::pagerBarrierOpaque(int page)
{
    return page != 0;
}

QRectF GuidePrompts::chooseRegion(const QRectF& safe, const QRectF& target)
{
    return choosePromptRegion(safe, target);
}

QSizeF GuidePrompts::maxCardSize(const QRectF& target, const QRectF& region)
{
    return PromptPlacement{target, region}.maxCardSize();
}

QPointF GuidePrompts::cardPosition(const QRectF& target, const QRectF& region,
                                   const QSizeF& cardSize)
{
    return PromptPlacement{target, region}.cardPosition(cardSize);
}

} // namespace vesk
