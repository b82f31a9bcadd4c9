#pragma once
// The host's failure type: a domain, a code and the message that reaches the application as the
// channel's error text.

#include <QString>

#include <exception>
#include <string>

namespace vesk::host {

class HostError : public std::exception {
public:
    HostError(QString domain, int code, QString message)
        : _domain(std::move(domain)), _code(code), _message(std::move(message)),
          _utf8(_message.toStdString())
    {}

    const QString& domain() const noexcept { return _domain; }
    int code() const noexcept { return _code; }
    const QString& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _utf8.c_str(); }

private:
    QString _domain;
    int _code;
    QString _message;
    std::string _utf8;
};

// The text a failure reaches the application with: a HostError's message, else what() of any
// other exception.
inline QString failureMessage(const std::exception& error)
{
    if (const auto* host = dynamic_cast<const HostError*>(&error)) {
        return host->message();
    }
    return QString::fromLocal8Bit(error.what());
}

} // namespace vesk::host
