/*
 * Turns a learn phase and the outputs involved into the title, detail texts, buttons and blocking
 * rectangles that QML shows. The free functions compute everything from their arguments and keep
 * no state; CvLearnGuide and CvLearnOverlayLayout pass their results to QML as lists of variants.
 * A button press makes a round trip: buttonList() gives each button an action name and a pointer
 * to the guide, and run() maps that name back to one of the stored callbacks. Output numbers are
 * zero-based in the data and get one added only when they are put into text.
 */
#include "screens/cv/cv_learn_guide.h"

#include <QVariantMap>

#include <algorithm>

namespace vesk {

// QML hands phases over as plain ints that are cast back to CvLearnPhase below, so the two
// enumerations must agree. The build stops if the number of ready differs between them.
static_assert(static_cast<int>(CvLearnPhase::ready) == CvLearnPhases::Ready);

CvLearnGuide::CvLearnGuide(CvLearnPhase phase, bool stickPair, std::optional<QString> detail,
                           std::vector<int64_t> outputs, Actions actions, QObject* parent)
    : QObject(parent), _phase(phase), _stickPair(stickPair), _detail(std::move(detail)),
      _outputs(std::move(outputs)), _actions(std::move(actions))
{}

QVariantList CvLearnGuide::outputList() const
{
    QVariantList list;
    for (int64_t output : _outputs) {
        list.append(static_cast<int>(output));
    }
    return list;
}

QString CvLearnGuide::title() const
{
    return cvLearnTitle(_phase, _stickPair, _outputs.size());
}

QVariantList CvLearnGuide::buttonList() const
{
    // Indexed by the numeric value of CvLearnButton::Action, so the order must follow that
    // enumeration. run() compares against the same three words; change both together.
    static const char* const actionNames[] = {"hide", "cancel", "primary"};
    QVariantList list;
    for (const CvLearnButton& button : cvLearnButtons(_phase)) {
        const QString action = QString::fromLatin1(actionNames[static_cast<int>(button.action)]);
        list.append(QVariantMap{
            {QStringLiteral("kind"), button.kind == CvLearnButton::Kind::filled
                                         ? QStringLiteral("filled")
                                         : QStringLiteral("text")},
            {QStringLiteral("label"), button.label},
            {QStringLiteral("action"), action},
            {QStringLiteral("name"), QStringLiteral("cv-learn-") + action},
            {QStringLiteral("guide"), QVariant::fromValue(const_cast<CvLearnGuide*>(this))},
        });
    }
    return list;
}

// An action may end the panel that made this guide, and with it the guide: run a copy.
void CvLearnGuide::primary()
{
    // An action that was not supplied makes the press do nothing. No line after the call touches
    // this object, which may be gone by then.
    if (auto action = _actions.primary) {
        action();
    }
}

void CvLearnGuide::cancel()
{
    if (auto action = _actions.cancel) {
        action();
    }
}

void CvLearnGuide::hide()
{
    if (auto action = _actions.hide) {
        action();
    }
}

// Takes the "action" value of a buttonList() entry. A name that matches none of the three is
// ignored.
void CvLearnGuide::run(const QString& action)
{
    if (action == QLatin1String("primary")) {
        primary();
    } else if (action == QLatin1String("cancel")) {
        cancel();
    } else if (action == QLatin1String("hide")) {
        hide();
    }
}

QString cvLearnTitle(CvLearnPhase phase, bool stickPair, size_t outputCount)
{
    switch (phase) {
    case CvLearnPhase::confirm:
        return QStringLiteral("Please stop all input.");
    case CvLearnPhase::pick:
        return QStringLiteral("Click a CV OUT jack.");
    case CvLearnPhase::prepare:
        return QStringLiteral("Getting ready…");
    case CvLearnPhase::listen:
        return QStringLiteral("Play MIDI or move a gamepad control.");
    case CvLearnPhase::result:
        // Must come before the count check: a stick pair with two outputs would otherwise be
        // announced as a MIDI note.
        if (stickPair) {
            return QStringLiteral("Stick received.");
        }
        return outputCount < 2 ? QStringLiteral("Control received.")
                               : QStringLiteral("MIDI Note received.");
    case CvLearnPhase::ready:
        return QStringLiteral("Ready to go");
    // These phases have no title and yield an empty string. They are listed instead of using a
    // default, so that a compiler can warn when a new phase is not handled.
    case CvLearnPhase::loading:
    case CvLearnPhase::applying:
        break;
    }
    return {};
}

// The order of the list puts the text button before the filled one. For example, confirm gives
// "Not Now" and "Done", ready gives "Don't show again" and "Got it", listen gives only "Stop
// Learning", and result only "Continue".
std::vector<CvLearnButton> cvLearnButtons(CvLearnPhase phase)
{
    using Kind = CvLearnButton::Kind;
    using Action = CvLearnButton::Action;
    std::vector<CvLearnButton> buttons;
    if (phase == CvLearnPhase::ready) {
        buttons.push_back({Kind::text, QStringLiteral("Don't show again"), Action::hide});
    }
    if (phase != CvLearnPhase::ready && phase != CvLearnPhase::result) {
        buttons.push_back({Kind::text,
                           phase == CvLearnPhase::confirm ? QStringLiteral("Not Now")
                                                          : QStringLiteral("Stop Learning"),
                           Action::cancel});
    }
    switch (phase) {
    case CvLearnPhase::confirm:
        buttons.push_back({Kind::filled, QStringLiteral("Done"), Action::primary});
        break;
    case CvLearnPhase::result:
        buttons.push_back({Kind::filled, QStringLiteral("Continue"), Action::primary});
        break;
    case CvLearnPhase::ready:
        buttons.push_back({Kind::filled, QStringLiteral("Got it"), Action::primary});
        break;
    default:
        break;
    }
    return buttons;
}

std::vector<QRectF> cvLearnBarriers(CvLearnPhase phase, const QRectF& stage, const QRectF& panel,
                                    const QSizeF& size)
{
    // While confirming, one rectangle covers the whole area, so the positions of stage and panel
    // do not matter.
    if (phase == CvLearnPhase::confirm) {
        return {QRectF(QPointF(0, 0), size)};
    }
    std::vector<QRectF> barriers{panel};
    // Strips beside the stage are added only where there is room. With a stage from x = 100 to 700
    // in a width of 800, the left strip covers 0 to 100 and the right one 700 to 800, both as high
    // as the stage.
    if (stage.left() > 0) {
        barriers.emplace_back(0, stage.top(), stage.left(), stage.height());
    }
    // The right strip also needs a panel that starts below the top edge; with panel.top() at 0 it
    // is left out.
    if (panel.top() > 0 && stage.right() < size.width()) {
        barriers.emplace_back(stage.right(), stage.top(), size.width() - stage.right(),
                              stage.height());
    }
    return barriers;
}

QRectF cvLearnPromptArea(CvLearnPhase phase, const QRectF& panel, const QSizeF& size)
{
    return phase == CvLearnPhase::confirm ? QRectF(QPointF(0, 0), size) : panel;
}

// Takes the vector by value, so sorting leaves the caller's order alone. For example, {3, 0, 1} is
// sorted to 0, 1, 3 and becomes "1–2, 4"; an empty list gives an empty string.
QString cvOutputRuns(std::vector<int64_t> outputs)
{
    std::sort(outputs.begin(), outputs.end());
    QStringList runs;
    size_t i = 0;
    while (i < outputs.size()) {
        size_t j = i;
        // Extends the run while the next number is exactly one higher, leaving j on the last
        // member of the run.
        while (j + 1 < outputs.size() && outputs[j + 1] == outputs[j] + 1) {
            ++j;
        }
        runs.append(j == i ? QString::number(outputs[i] + 1)
                           : QString::number(outputs[i] + 1) + QChar(0x2013) +
                                 QString::number(outputs[j] + 1));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

// The order carries meaning here, so nothing is sorted: the first output is X and the last is Y.
// {4, 5} reads "X → CV 5 · Y → CV 6".
QString cvStickPairDetail(const std::vector<int64_t>& outputs)
{
    if (outputs.empty()) {
        return {};
    }
    return QStringLiteral("X → CV %1 · Y → CV %2").arg(outputs.front() + 1).arg(outputs.back() + 1);
}

QString cvChordDetail(const std::vector<int64_t>& outputs)
{
    // Each voice uses two outputs, one for pitch and one for gate. Outputs 0 to 3 give "2 voices ·
    // Pitch and Gate on CV 1–4".
    const size_t voices = outputs.size() / 2;
    return QStringLiteral("%1 %2 · Pitch and Gate on CV %3")
        .arg(voices)
        .arg(voices == 1 ? QStringLiteral("voice") : QStringLiteral("voices"))
        .arg(cvOutputRuns(outputs));
}

QString cvSingleDetail(int64_t output, CvEvent event)
{
    return QStringLiteral("CV %1 · %2").arg(output + 1).arg(cvEventLabel(event));
}

// Has the signature QML looks for when it creates a singleton. The new object has no parent, so
// ownership passes to the caller.
CvLearnOverlayLayout* CvLearnOverlayLayout::create(QQmlEngine*, QJSEngine*)
{
    return new CvLearnOverlayLayout;
}

// Wraps each rectangle in a variant so that QML can walk the list. The phase must be a valid
// CvLearnPhase number, as the cast does not check it.
QVariantList CvLearnOverlayLayout::barriers(int phase, const QRectF& stage, const QRectF& panel,
                                            qreal width, qreal height)
{
    QVariantList list;
    for (const QRectF& rect :
         cvLearnBarriers(static_cast<CvLearnPhase>(phase), stage, panel, QSizeF(width, height))) {
        list.append(rect);
    }
    return list;
}

QRectF CvLearnOverlayLayout::promptArea(int phase, const QRectF& panel, qreal width, qreal height)
{
    return cvLearnPromptArea(static_cast<CvLearnPhase>(phase), panel, QSizeF(width, height));
}

} // namespace vesk
