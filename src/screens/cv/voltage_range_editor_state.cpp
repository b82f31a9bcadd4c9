/*
 * Holds two bounds in tenths of a volt and reconciles three sources for them: the owner's range,
 * the slider and one typed field. Values from the owner emit changed alone, while slider moves and
 * committed text also emit edited, so an incoming range is not reported back as a user's edit. The
 * setters skip equal values, which ends a binding loop. The open side lives in _editing, and
 * opening the other side has to pass through commit first.
 */
#include "screens/cv/voltage_range_editor_state.h"

#include <cmath>

namespace vesk {

namespace {

QString stepError(bool wholeVolts)
{
    return QStringLiteral("Use \u22125 to +5 in ") +
           (wholeVolts ? QStringLiteral("1") : QStringLiteral("0.1")) + QStringLiteral(" V steps.");
}

// The caller scales the value so that one step equals 1: 0.25 V in tenths arrives as 2.5 and is
// refused, 0.3 V arrives as about 3 and passes.
bool onStep(double value)
{
    // A plain remainder refuses "0.3": 0.3 × 10 is not exactly 3 in binary floating point.
    return std::abs(value - std::round(value)) < 1e-9;
}

} // namespace

VoltageRangeEditorState::VoltageRangeEditorState(QObject* parent) : QObject(parent) {}

void VoltageRangeEditorState::setRangeMax(int max)
{
    // The comparison is with the owner's last value, not with _max. If the owner holds 50 and the
    // slider has moved to 30, writing 50 again leaves the slider's 30 in place.
    if (_rangeMax != max) {
        _rangeMax = max;
        _max = max;
        emit changed();
    }
}

void VoltageRangeEditorState::setRangeMin(int min)
{
    if (_rangeMin != min) {
        _rangeMin = min;
        _min = min;
        emit changed();
    }
}

void VoltageRangeEditorState::setKey(const QString& key)
{
    if (_key != key) {
        _key = key;
        // Text typed for the previous key is dropped without a commit, so it cannot end up in the
        // range of the new one.
        _close();
        emit changed();
    }
}

void VoltageRangeEditorState::_close()
{
    _editing.reset();
    _fieldError.clear();
}

QString VoltageRangeEditorState::formatTenths(int64_t tenths, bool wholeVolts)
{
    // A negative number brings its own minus and zero stays unsigned, so only the plus is added by
    // hand.
    const QString sign = tenths > 0 ? QStringLiteral("+") : QString();
    // A fractional value keeps its decimal even in whole-volt mode: 30 gives "+3", but 25 gives
    // "+2.5" rather than a rounded volt.
    if (wholeVolts && tenths % 10 == 0) {
        return sign + QString::number(tenths / 10);
    }
    return sign + QString::number(static_cast<double>(tenths) / 10.0, 'f', 1);
}

VoltageRangeEditorState::Validation VoltageRangeEditorState::validate(const QString& text,
                                                                      Side side, int64_t max,
                                                                      int64_t min, bool wholeVolts)
{
    // Qt reads the typographic minus as a sign; here it is not a number.
    if (text.contains(QChar(0x2212))) {
        return {std::nullopt, stepError(wholeVolts)};
    }
    QString normalised = text;
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double volts = normalised.toDouble(&ok);
    if (!ok || !std::isfinite(volts) || std::abs(volts) > 5 ||
        !onStep(wholeVolts ? volts : volts * 10)) {
        return {std::nullopt, stepError(wholeVolts)};
    }
    // The step check tolerates a tiny error, so the product may lie just below a whole number;
    // rounding keeps the tenth that a plain cast would cut off.
    const auto tenths = static_cast<int64_t>(std::llround(volts * 10));
    // Equal bounds are allowed. With max at 20, a typed min of "2" becomes 20 and passes, while
    // "2.1" becomes 21 and is refused.
    if ((side == Side::min && tenths > max) || (side == Side::max && tenths < min)) {
        return {std::nullopt, QStringLiteral("Min must be \u2264 Max.")};
    }
    return {tenths, QString()};
}

void VoltageRangeEditorState::setWholeVolts(bool wholeVolts)
{
    if (_wholeVolts != wholeVolts) {
        _wholeVolts = wholeVolts;
        emit changed();
    }
}

void VoltageRangeEditorState::setEnabled(bool enabled)
{
    if (_enabled != enabled) {
        _enabled = enabled;
        emit changed();
    }
}

void VoltageRangeEditorState::setFieldText(const QString& text)
{
    if (_fieldText != text) {
        _fieldText = text;
        emit changed();
    }
}

QString VoltageRangeEditorState::minButtonText() const
{
    return QStringLiteral("Min ") + minValueText();
}

QString VoltageRangeEditorState::maxButtonText() const
{
    return QStringLiteral("Max ") + maxValueText();
}

QString VoltageRangeEditorState::minValueText() const
{
    return formatTenths(_min, _wholeVolts) + QStringLiteral(" V");
}

QString VoltageRangeEditorState::maxValueText() const
{
    return formatTenths(_max, _wholeVolts) + QStringLiteral(" V");
}

void VoltageRangeEditorState::sliderMoved(qreal first, qreal second)
{
    _min = std::llround(first);
    _max = std::llround(second);
    _close();
    emit changed();
    if (!_dragging) {
        emit edited(max(), min());
    }
}

void VoltageRangeEditorState::setDragging(bool dragging)
{
    if (_dragging == dragging) {
        return;
    }
    _dragging = dragging;
    if (!dragging) {
        emit edited(max(), min());
    }
}

bool VoltageRangeEditorState::open(bool minSide)
{
    const Side side = minSide ? Side::min : Side::max;
    // The side is already open, so the text being typed is kept instead of being refilled from the
    // bound.
    if (_editing == side) {
        return true;
    }
    // This must run before _editing changes, because commit reads it to know which bound the text
    // belongs to.
    if (_editing && !commit()) {
        return false;
    }
    _editing = side;
    _fieldText = formatTenths(minSide ? _min : _max, _wholeVolts);
    _fieldError.clear();
    emit changed();
    return true;
}

bool VoltageRangeEditorState::commit()
{
    if (!_editing) {
        return true;
    }
    // A disabled editor refuses without an error message and leaves the field open.
    if (!_enabled) {
        return false;
    }
    const Validation result = validate(_fieldText, *_editing, _max, _min, _wholeVolts);
    if (!result.tenths) {
        _fieldError = result.error;
        emit changed();
        return false;
    }
    (*_editing == Side::min ? _min : _max) = *result.tenths;
    // The field is closed before the signals go out, so listeners find the new bound and no open
    // editor.
    _close();
    emit changed();
    emit edited(max(), min());
    return true;
}

} // namespace vesk
