#pragma once
// The "CV OUTPUTS" section's state: the module's eight assignments with their summaries, the
// editor of the selected output, clearing one or all outputs, and the CV learn phases with the
// guide they hand to the page. It owns no device state: every read and write goes through the
// operations of its CvPanelLink.

#include "core/models/cv_assignment.h"
#include "screens/cv/cv_assignment_value.h"
#include "screens/cv/cv_editor_link.h"
#include "screens/cv/cv_learn_guide.h"
#include "screens/cv/cv_panel_link.h"
#include "ui/animation_value.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

inline constexpr int64_t kCvSweepMs = 240;

// Parts joined with "  •  ", e.g. "CC 74  •  USB  •  Ch 3".
QString assignmentSummary(const CvAssignment& assignment, int64_t enabledInputs,
                          bool supportsPolyAftertouchVoices);

class CvAssignmentsPanelState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Inputs, set by the page.
    Q_PROPERTY(vesk::CvPanelLink* link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(int enabledInputs READ enabledInputs WRITE setEnabledInputs NOTIFY changed)
    // -1: none.
    Q_PROPERTY(int selectedOutput READ selectedOutput WRITE setSelectedOutput NOTIFY changed)
    Q_PROPERTY(int selectionRequest READ selectionRequest WRITE setSelectionRequest NOTIFY
                   selectionRequestChanged)

    // What shows.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool unsupported READ unsupported NOTIFY changed)
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY changed)
    // {output, title, summary, event, assigned, selected, sweeping, editorShown}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // -1 while not learning, else the CvLearnPhases value.
    Q_PROPERTY(int phase READ phaseIndex NOTIFY changed)
    Q_PROPERTY(QString learnText READ learnText NOTIFY changed)
    Q_PROPERTY(bool learnEnabled READ learnEnabled NOTIFY changed)
    Q_PROPERTY(bool helpEnabled READ helpEnabled NOTIFY changed)
    Q_PROPERTY(bool clearAllEnabled READ clearAllEnabled NOTIFY changed)
    Q_PROPERTY(bool rowsTappable READ rowsTappable NOTIFY changed)
    Q_PROPERTY(bool rowClearEnabled READ rowClearEnabled NOTIFY changed)
    Q_PROPERTY(bool editorDisabled READ editorDisabled NOTIFY changed)
    // Changes with the output and each successful learn, so that the editor starts afresh.
    Q_PROPERTY(QString editorKey READ editorKey NOTIFY editorKeyChanged)
    Q_PROPERTY(int sweepOutput READ sweepOutput NOTIFY changed)
    Q_PROPERTY(qreal sweepProgress READ sweepProgress NOTIFY sweepProgressChanged)
    Q_PROPERTY(bool supportsVoltageRange READ supportsVoltageRange NOTIFY changed)
    Q_PROPERTY(bool supportsVoiceAllocation READ supportsVoiceAllocation NOTIFY changed)
    Q_PROPERTY(bool supportsPolyAftertouchVoices READ supportsPolyAftertouchVoices NOTIFY changed)
    Q_PROPERTY(bool supportsCvClock READ supportsCvClock NOTIFY changed)

public:
    using Assignments = std::vector<CvAssignment>;

    explicit CvAssignmentsPanelState(QObject* parent = nullptr);
    ~CvAssignmentsPanelState() override;

    CvPanelLink* link() const { return _link; }
    void setLink(CvPanelLink* link);
    int enabledInputs() const { return static_cast<int>(_enabledInputs); }
    void setEnabledInputs(int mask);
    int selectedOutput() const { return _selectedOutput ? static_cast<int>(*_selectedOutput) : -1; }
    void setSelectedOutput(int output);
    int selectionRequest() const { return _selectionRequest; }
    void setSelectionRequest(int request);

    bool loaded() const { return _rows.has_value(); }
    bool loading() const { return _loadPending; }
    bool unsupported() const { return _unsupported && !_rows; }
    QString loadErrorText() const;
    QVariantList rows() const;
    const std::optional<Assignments>& assignments() const { return _rows; }
    bool busy() const { return _busy > 0; }
    const std::optional<CvLearnPhase>& phase() const { return _phase; }
    int phaseIndex() const { return _phase ? static_cast<int>(*_phase) : -1; }
    QString learnText() const;
    bool learnEnabled() const;
    bool helpEnabled() const;
    bool clearAllEnabled() const;
    bool rowsTappable() const;
    bool rowClearEnabled() const { return !busy() && !_phase && !_stale; }
    bool editorDisabled() const { return _phase.has_value() || _stale; }
    // The shown list may be out of date: it is being read again, and nothing is written from it.
    bool stale() const { return _stale; }
    QString editorKey() const;
    int sweepOutput() const { return _sweepOutput ? static_cast<int>(*_sweepOutput) : -1; }
    qreal sweepProgress() const { return _clearSweep.value(); }
    bool supportsVoltageRange() const;
    bool supportsVoiceAllocation() const;
    bool supportsPolyAftertouchVoices() const;
    bool supportsCvClock() const;
    const std::vector<int64_t>& learnOutputs() const { return _learnOutputs; }
    int64_t learnToken() const { return _learnToken; }
    int64_t editorGeneration() const { return _editorGeneration; }
    std::optional<int64_t> clearingOutput() const { return _clearingOutput; }
    CvLearnGuide* guide() const { return _guide; }
    AnimationValue& clearSweep() { return _clearSweep; }

    Q_INVOKABLE vesk::CvAssignmentValue assignmentAt(int output) const;
    Q_INVOKABLE vesk::CvEditorLink* editorLink(int output);

    // User actions.
    Q_INVOKABLE void retryLoad();
    Q_INVOKABLE void pressLearn();
    Q_INVOKABLE void startLearn(bool showGuideAgain = false);
    Q_INVOKABLE void cancelLearn();
    Q_INVOKABLE void tapRow(int output);
    Q_INVOKABLE void clearOutput(int output);
    Q_INVOKABLE void clearAllAssignments();
    void learnOutput(int64_t output);
    void setLearnPhase(std::optional<CvLearnPhase> phase,
                       std::optional<QString> detail = std::nullopt, bool stickPair = false);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();
    void linkChanged();
    void selectionRequestChanged();
    void sweepProgressChanged();
    void editorKeyChanged();
    // The selected row is to be scrolled into view (after the frame).
    void scrollToSelected();

private:
    const CvPanelOperations& _ops() const { return _link->operations(); }
    void _startLoad();
    // Something else rewrote the module's assignments: read them again before acting on them.
    void _assignmentsChanged();
    // Takes the module's current list; an editor opened on an outdated one starts afresh.
    void _adopt(Assignments assignments);
    void _chooseJack(std::optional<QString> detail = std::nullopt);
    void _finishLearn() { setLearnPhase(std::nullopt); }
    void _select(std::optional<int64_t> output);
    void _snack(const QString& text);
    void _storeAssignments(Assignments assignments);
    void _failedWrite();
    // Counts a running write; keeps the module's list after it or reloads after a failure.
    template <typename T>
    static QCoro::Task<T> _runBusy(QPointer<CvAssignmentsPanelState> self, QCoro::Task<T> write);

    static QCoro::Task<void> _load(QPointer<CvAssignmentsPanelState> self, int64_t generation);
    static QCoro::Task<void> _writeAssignment(QPointer<CvAssignmentsPanelState> self,
                                              int64_t output, CvAssignment assignment);
    static QCoro::Task<void> _clearOutputBody(QPointer<CvAssignmentsPanelState> self,
                                              int64_t output);
    static QCoro::Task<void> _clearAllBody(QPointer<CvAssignmentsPanelState> self);
    static QCoro::Task<void> _startLearnBody(QPointer<CvAssignmentsPanelState> self, int64_t token,
                                             bool showGuideAgain);
    static QCoro::Task<void> _learnBody(QPointer<CvAssignmentsPanelState> self, int64_t output,
                                        int64_t token);
    static QCoro::Task<void> _markHidden(std::shared_ptr<GuidePreference> preference);

    QPointer<CvPanelLink> _link;
    bool _complete = false;
    bool _started = false;
    int64_t _enabledInputs = 0;
    std::optional<int64_t> _selectedOutput;
    int _selectionRequest = 0;
    std::optional<int> _lastSelectionRequest;

    int64_t _loadGeneration = 0;
    bool _loadPending = false;
    std::optional<QString> _loadError;
    bool _unsupported = false;
    // The list last read or written; kept while a reload runs, so that an editor's error stays.
    std::optional<Assignments> _rows;
    // `_rows` was read before the module's assignments last changed elsewhere.
    bool _stale = false;

    int _busy = 0;
    std::optional<int64_t> _clearingOutput;
    std::optional<int64_t> _sweepOutput;
    AnimationValue _clearSweep;

    int64_t _learnToken = 0;
    int64_t _editorGeneration = 0;
    std::optional<CvLearnPhase> _phase;
    bool _hideGuide = false;
    std::vector<int64_t> _learnOutputs;
    std::shared_ptr<GuidePreference> _hidePreference;
    QPointer<CvLearnGuide> _guide;
    std::array<std::unique_ptr<CvEditorLink>, cvOutputCount> _editorLinks;
};

} // namespace vesk
