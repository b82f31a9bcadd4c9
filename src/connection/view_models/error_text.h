#pragma once
// The one place that turns a failure into the text a screen shows: a module error as the fixed
// text of its code, every other error as its own text form. No screen sees a type name or a
// raw map.

#include <QString>

#include <exception>

namespace vesk {

// The user text of a module error code (CommandException).
QString commandErrorText(int code);

// The text form of any failure, as the view models show it.
QString userErrorText(const std::exception& error);
QString userErrorText(std::exception_ptr error);

} // namespace vesk
