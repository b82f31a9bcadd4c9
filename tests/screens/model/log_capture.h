/*
 * Puts a static function in place of Qt's message handler for the object's lifetime; a static
 * pointer leads it back to the object, whose list it fills before calling the handler that was
 * there before.
 */
#pragma once
// Collects the messages a process logs while the capture lives, passing them on.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk::test {

class LogCapture {
public:
    LogCapture()
    {
        current = this;
        _chained = qInstallMessageHandler(capture);
    }
    ~LogCapture()
    {
        // The handler goes first, because capture() dereferences current.
        qInstallMessageHandler(_chained);
        current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;

private:
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        current->lines.append(message);
        current->_chained(type, context, message);
    }

    static inline LogCapture* current = nullptr;
    QtMessageHandler _chained = nullptr;
};

} // namespace vesk::test
