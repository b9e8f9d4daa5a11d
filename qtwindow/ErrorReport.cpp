#include "qtwindow/ErrorReport.h"

#include "form/ErrorText.h"

#include <QApplication>
#include <QMessageBox>

namespace palvo {

namespace {

ErrorPresenter& presenter() {
    static ErrorPresenter current;
    return current;
}

} // namespace

QString reportedText(const QString& message) {
    return QString::fromStdString(errorReportText(message.toStdString()));
}

void showErrorReport(const QString& message) {
    const QString text = reportedText(message);
    if (presenter())
        presenter()(text);
    else
        QMessageBox::critical(QApplication::activeWindow(), applicationTitle, text);
}

void reportCurrentException() noexcept {
    try {
        showErrorReport(QString::fromStdString(currentErrorMessage()));
    } catch (...) {
        // Showing the box failed as well (out of memory); there is nobody left to tell.
    }
}

void setErrorPresenter(ErrorPresenter newPresenter) {
    presenter() = std::move(newPresenter);
}

} // namespace palvo
