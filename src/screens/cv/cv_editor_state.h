/*
 * Backs a QML editor by keeping two sets of values: the assignment handed in from outside and a
 * set of separate fields that the user edits. The choose, parameter and smooth calls are the way
 * in for user edits, submit() turns the fields into an assignment, and the private coroutine
 * _write() carries the request out. Nearly everything QML reads is announced by one shared signal,
 * so a single emission refreshes menus, visibility flags and write status together. The input
 * properties must be set before componentComplete(), which fills the fields from them.
 */
#pragma once
// The editor of one CV output's assignment: its fields, the menus it offers, the rules of an
// event change, and the writes (each change at once, typed numbers after a pause, never the
// same request twice) with their pending and failed states.

#include "core/models/cv_assignment.h"
#include "platform/async/clock.h"
#include "screens/cv/cv_assignment_value.h"
#include "screens/cv/cv_editor_link.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

namespace vesk {

inline constexpr int64_t kCvParameterPauseMs = 350;

// QML finds QQmlParserStatus through Q_INTERFACES and calls componentComplete() after the initial
// property values are in place. Code that creates the object in C++ gets no such call and has to
// make it itself after the setters.
class CvEditorState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(
        vesk::CvAssignmentValue assignment READ assignment WRITE setAssignment NOTIFY changed)
    Q_PROPERTY(int enabledInputs READ enabledInputs WRITE setEnabledInputs NOTIFY changed)
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY changed)
    Q_PROPERTY(bool supportsVoltageRange MEMBER _supportsVoltageRange NOTIFY changed)
    Q_PROPERTY(bool supportsVoiceAllocation MEMBER _supportsVoiceAllocation NOTIFY changed)
    Q_PROPERTY(
        bool supportsPolyAftertouchVoices MEMBER _supportsPolyAftertouchVoices NOTIFY changed)
    Q_PROPERTY(bool supportsCvClock MEMBER _supportsCvClock NOTIFY changed)
    Q_PROPERTY(vesk::CvEditorLink* link READ link WRITE setLink NOTIFY changed)

    // What shows. Menus are lists of {text, value, enabled}; an index of -1 shows the hint.
    Q_PROPERTY(QVariantList eventEntries READ eventEntries NOTIFY changed)
    Q_PROPERTY(int eventIndex READ eventIndex NOTIFY changed)
    Q_PROPERTY(bool menusEnabled READ menusEnabled NOTIFY changed)
    Q_PROPERTY(bool unsupported READ unsupported NOTIFY changed)
    Q_PROPERTY(QString unsupportedText READ unsupportedText NOTIFY changed)
    Q_PROPERTY(bool showInputs READ showInputs NOTIFY changed)
    Q_PROPERTY(QVariantList inputEntries READ inputEntries NOTIFY changed)
    Q_PROPERTY(int inputIndex READ inputIndex NOTIFY changed)
    Q_PROPERTY(QString inputHint READ inputHint NOTIFY changed)
    Q_PROPERTY(bool inputMenuEnabled READ inputMenuEnabled NOTIFY changed)
    Q_PROPERTY(bool showChannel READ showChannel NOTIFY changed)
    Q_PROPERTY(QVariantList channelEntries READ channelEntries CONSTANT)
    Q_PROPERTY(int channelIndex READ channelIndex NOTIFY changed)
    Q_PROPERTY(bool showAllocation READ showAllocation NOTIFY changed)
    Q_PROPERTY(QVariantList allocationEntries READ allocationEntries NOTIFY changed)
    Q_PROPERTY(int allocationIndex READ allocationIndex NOTIFY changed)
    Q_PROPERTY(bool showVoice READ showVoice NOTIFY changed)
    Q_PROPERTY(QVariantList voiceEntries READ voiceEntries CONSTANT)
    Q_PROPERTY(int voiceIndex READ voiceIndex NOTIFY changed)
    Q_PROPERTY(bool showClockRatio READ showClockRatio NOTIFY changed)
    Q_PROPERTY(QVariantList clockRatioEntries READ clockRatioEntries CONSTANT)
    Q_PROPERTY(int clockRatioIndex READ clockRatioIndex NOTIFY changed)
    Q_PROPERTY(bool showParameter READ showParameter NOTIFY changed)
    Q_PROPERTY(QString parameterLabel READ parameterLabel NOTIFY changed)
    Q_PROPERTY(QString parameterText READ parameterText NOTIFY changed)
    Q_PROPERTY(bool showSmooth READ showSmooth NOTIFY changed)
    Q_PROPERTY(int smoothIndex READ smoothIndex NOTIFY changed)
    Q_PROPERTY(QString smoothText READ smoothText NOTIFY changed)
    Q_PROPERTY(bool showVoltageRange READ showVoltageRange NOTIFY changed)
    Q_PROPERTY(bool rangeWholeVolts READ rangeWholeVolts NOTIFY changed)
    Q_PROPERTY(int rangeMax READ rangeMax NOTIFY changed)
    Q_PROPERTY(int rangeMin READ rangeMin NOTIFY changed)
    // Changes with the event, so that the range editor starts afresh.
    Q_PROPERTY(QString rangeKey READ rangeKey NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool showRetry READ showRetry NOTIFY changed)
    Q_PROPERTY(bool showSaving READ showSaving NOTIFY changed)

public:
    explicit CvEditorState(QObject* parent = nullptr);
    ~CvEditorState() override;

    // (text, value) of the fixed menus.
    using Entry = std::pair<QString, int>;
    // Returns a reference, so the list must outlive the call. Two flags select it, which allows
    // for up to four different lists. The overload without arguments is the one the eventEntries
    // property reads.
    static const std::vector<CvEvent>& eventEntries(bool supportsCvClock,
                                                    bool supportsPolyAftertouchVoices);
    static const std::vector<Entry>& channelEntryList();
    static const std::vector<Entry>& clockRatioEntryList();
    // The dropdown's list height for the screen's available height.
    static qreal menuPopupHeightFor(qreal availableHeight);
    // Instance wrapper for QML; C++ can use the static function without creating an editor.
    Q_INVOKABLE qreal menuPopupHeight(qreal availableHeight) const
    {
        return menuPopupHeightFor(availableHeight);
    }
    static CvVoltageRange defaultVoltageRange(CvEvent event);

    // Wraps the input, not the fields being edited. Use event(), source() and the other field
    // getters for the user's current choices.
    CvAssignmentValue assignment() const { return {_assignment}; }
    void setAssignment(const CvAssignmentValue& value);
    // The field has 64 bits but the property is an int. The setter takes an int as well, so what
    // it is given survives the cast back.
    int enabledInputs() const { return static_cast<int>(_enabledInputs); }
    void setEnabledInputs(int mask);
    bool disabled() const { return _disabled; }
    void setDisabled(bool disabled);
    // Sets from C++ the four flags that QML writes one by one. Their properties are declared with
    // MEMBER and have no setter; the code moc generates emits changed when a written value
    // differs.
    void setSupport(bool voltageRange, bool voiceAllocation, bool polyAftertouchVoices,
                    bool cvClock);
    // Null when no link was set or when the link has since been destroyed, because the member is a
    // QPointer.
    CvEditorLink* link() const { return _link; }
    void setLink(CvEditorLink* link);

    // Fields.
    CvEvent event() const { return _event; }
    int64_t source() const { return _source; }
    int64_t channel() const { return _channel; }
    int64_t voice() const { return _voice; }
    CvAllocation allocation() const { return _allocation; }
    CvSmooth smooth() const { return _smooth; }
    // An empty optional means that no range is held, which is different from a range whose ends
    // are zero.
    std::optional<CvVoltageRange> voltageRange() const { return _voltageRange; }
    int64_t clockRatio() const { return _clockRatio; }
    bool failed() const { return _failed; }
    int pendingWrites() const { return _pendingWrites; }

    QVariantList eventEntries() const;
    int eventIndex() const;
    // Depends on _disabled alone, so a pending or failed write does not lock the menus.
    bool menusEnabled() const { return !_disabled; }
    bool unsupported() const;
    QString unsupportedText() const;
    bool showInputs() const;
    QVariantList inputEntries() const;
    int inputIndex() const;
    QString inputHint() const;
    bool inputMenuEnabled() const;
    bool showChannel() const;
    QVariantList channelEntries() const;
    int channelIndex() const;
    bool showAllocation() const;
    QVariantList allocationEntries() const;
    int allocationIndex() const;
    bool showVoice() const;
    QVariantList voiceEntries() const;
    int voiceIndex() const;
    bool showClockRatio() const;
    QVariantList clockRatioEntries() const;
    int clockRatioIndex() const;
    bool showParameter() const;
    QString parameterLabel() const;
    // Kept as text rather than a number, so that an empty or half-typed entry can be held as it
    // stands.
    QString parameterText() const { return _parameterText; }
    bool showSmooth() const;
    // The number of the CvSmooth enumerator is the index itself. Reordering that enumeration would
    // move the positions QML shows.
    int smoothIndex() const { return static_cast<int>(_smooth); }
    QString smoothText() const;
    bool showVoltageRange() const;
    bool rangeWholeVolts() const { return _event == CvEvent::notePitch; }
    int rangeMax() const;
    int rangeMin() const;
    QString rangeKey() const;
    // QML sees a plain string, so having no error reads as an empty one.
    QString errorText() const { return _error.value_or(QString()); }
    bool showRetry() const { return _failed; }
    // A failure takes priority: with _failed set and one write still pending, showRetry() is true
    // and this is false. The two are therefore never shown together.
    bool showSaving() const { return !_failed && _pendingWrites > 0; }

    // User actions.
    Q_INVOKABLE void chooseEvent(int event);
    Q_INVOKABLE void chooseInput(int input);
    Q_INVOKABLE void chooseChannel(int channel);
    Q_INVOKABLE void chooseAllocation(int allocation);
    Q_INVOKABLE void chooseVoice(int voice);
    Q_INVOKABLE void chooseClockRatio(int ratio);
    Q_INVOKABLE void parameterChanged(const QString& text);
    Q_INVOKABLE void parameterFocusChanged(bool focused);
    Q_INVOKABLE void smoothMoved(int index);
    Q_INVOKABLE void setSmoothDragging(bool dragging);
    Q_INVOKABLE void setVoltageRange(int max, int min);
    // Builds the assignment from the fields and writes it (also "Retry").
    Q_INVOKABLE void submit();

    // Nothing to prepare here, since the inputs have not been set yet at this point.
    void classBegin() override {}
    // Takes the fields from the assignment once every input is set.
    void componentComplete() override;

signals:
    // Notifies for every property except the three CONSTANT menus (channel, voice and clock
    // ratio), whose entries must therefore not vary during the object's life.
    void changed();

private:
    // (assignment word, voltage-range word).
    using Request = std::pair<int64_t, int64_t>;

    void _initialise();
    void _cancelTimer();
    // Takes an optional so that the same call can set a message or, with nullopt, clear it.
    void _setError(std::optional<QString> error);
    // Both parameters are passed by value because a coroutine outlives its caller's statement: the
    // copies live in the coroutine frame, while references could dangle after the first
    // suspension.
    QCoro::Task<void> _write(CvAssignment assignment, Request request);

    // The input as last handed in, kept apart from the editable fields below.
    CvAssignment _assignment;
    int64_t _enabledInputs = 0;
    bool _disabled = false;
    bool _supportsVoltageRange = false;
    bool _supportsVoiceAllocation = false;
    bool _supportsPolyAftertouchVoices = false;
    bool _supportsCvClock = false;
    // Not owned. It turns null by itself when the link is destroyed, so test it before each use.
    QPointer<CvEditorLink> _link;

    CvEvent _event = CvEvent::unassigned;
    int64_t _source = 0;
    int64_t _channel = 0;
    int64_t _voice = 0;
    CvAllocation _allocation = CvAllocation::standard;
    CvSmooth _smooth = CvSmooth::off;
    std::optional<CvVoltageRange> _voltageRange;
    int64_t _clockRatio = 1;
    QString _parameterText;
    // Empty until something has been requested. Pairs compare by both words, so (5, 1) and (5, 2)
    // count as different requests although the assignment word is the same.
    std::optional<Request> _lastRequested;
    // A count rather than a flag, because writes can overlap: when one of two finishes, one
    // remains and the saving state must stay on.
    int _pendingWrites = 0;
    // Separate from _failed: this one supplies the message, while _failed alone decides whether a
    // retry is offered.
    std::optional<QString> _error;
    bool _failed = false;
    bool _smoothDragging = false;

    // The debounce timer and the clock it runs on.
    std::shared_ptr<Clock> _timerClock;
    // Empty when no timer is waiting. An id means something only to the clock that issued it, so
    // the clock is held next to it, and shared ownership keeps that clock alive until the timer
    // can be cancelled.
    std::optional<Clock::TimerId> _timer;
};

} // namespace vesk
