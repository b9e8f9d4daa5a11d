// The application object. Its notify() is the last line of the general error report: no
// exception may unwind through the toolkit's event loop.
#pragma once

#include <QApplication>

namespace palvo {

class PalvoApplication : public QApplication {
public:
    PalvoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace palvo
