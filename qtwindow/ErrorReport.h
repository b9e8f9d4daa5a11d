// The application's general error report: an error that ends a handler is shown in a modal box
// with the error icon, captioned with the application title. Nothing else shows errors.
#pragma once

#include "form/FormTexts.h"

#include <QString>
#include <functional>

namespace palvo {

inline const QString applicationTitle = QString::fromUtf8(formtext::applicationTitle);

// The message as the box shows it: a full stop is added when the last character's code is
// above that of the full stop.
QString reportedText(const QString& message);

// Shows the error report for a message.
void showErrorReport(const QString& message);

// Shows the error report for the exception being handled; call it only inside a catch block.
void reportCurrentException() noexcept;

// Runs a handler so that no exception leaves it into the toolkit: an error is reported instead.
template <class Handler>
void reportingErrors(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        reportCurrentException();
    }
}

// Tests answer the report instead of a real box; an empty presenter restores the box.
using ErrorPresenter = std::function<void(const QString& text)>;
void setErrorPresenter(ErrorPresenter presenter);

} // namespace palvo
