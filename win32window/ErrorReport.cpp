#include "win32window/ErrorReport.h"

#include "form/ErrorText.h"
#include "form/FormTexts.h"
#include "platform/Utf16.h"

namespace palvo::win32 {

void reportCurrentError(HWND owner) noexcept {
    try {
        const std::wstring text = platform::widened(errorReportText(currentErrorMessage()));
        const std::wstring caption = platform::widened(formtext::applicationTitle);
        MessageBoxW(owner && IsWindow(owner) ? owner : nullptr, text.c_str(), caption.c_str(),
                    MB_ICONERROR | MB_OK);
    } catch (...) {
        // Not even the text could be made (out of memory); there is nobody left to tell.
    }
}

} // namespace palvo::win32
