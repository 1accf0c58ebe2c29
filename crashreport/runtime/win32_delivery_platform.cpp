/*
 * Binds the delivery port of the report code to Windows. Screenshots, sending, saving
 * automatically or through a dialog, printing, the clipboard and the arrow cursor each forward to
 * their Windows function. Action handlers fire through the handling platform and handler lists
 * given at the first call. The single object holds both as references, so they must outlive it.
 */
#include "crashreport/runtime/win32_delivery_platform.h"

#include <windows.h>

#include "base/win32/system_functions.h"
#include "crashreport/core/fire_event.h"
#include "crashreport/core/handler_lists.h"
#include "crashreport/core/report_delivery.h"
#include "crashreport/delivery/win32/clipboard_text.h"
#include "crashreport/delivery/win32/report_file_saving.h"
#include "crashreport/delivery/win32/print_report.h"
#include "crashreport/delivery/win32/report_file_saving.h"
#include "crashreport/delivery/win32/report_save_dialog.h"
#include "crashreport/delivery/win32/screen_capture.h"
#include "crashreport/delivery/win32/send_report.h"
#include "crashreport/runtime/win32_handling_platform.h"
#include "crashreport/ui/win32/progress_alert.h"

namespace brevant::crashreport {

namespace {

class Win32DeliveryPlatform final : public DeliveryPlatform {
public:
    Win32DeliveryPlatform(HandlingPlatform& handling, const HandlerLists& lists) : handling_(handling), lists_(lists) {}
    RefPtr<INVBitmap> CaptureScreen(bool appOnly) override { return crashreport::CaptureScreen(appOnly); }
    int SendReport(CrashException& exc, const std::u16string& report, RefPtr<INVBitmap> screenshot, void* parentWindow,
                   bool background, bool silent) override {
        // Sending takes its inputs as one request. The exception is held through a RefPtr, and
        // progress is shown with CreateProgressAlert.
        SendRequest request;
        request.report = report;
        request.screenshot = std::move(screenshot);
        request.parentWindow = static_cast<HWND>(parentWindow);
        request.exc = RefPtr<CrashException>(&exc);
        request.background = background;
        request.silent = silent;
        request.progressAlerts = CreateProgressAlert;
        return crashreport::SendReport(request);
    }
    bool SaveReportAutomatically(CrashException& exc, const std::u16string& report) override {
        // Saved with an empty name and the automatic flag set, without a dialog.
        return SaveReportFile(u"", report, exc, true);
    }
    bool SaveReportInteractively(CrashException& exc, const std::u16string& report, void* parentWindow) override {
        return crashreport::SaveReportInteractively(report, static_cast<HWND>(parentWindow), exc);
    }
    bool PrintReport(CrashException& exc, const std::u16string& report, void* parentWindow) override {
        return PrintReportText(report, static_cast<HWND>(parentWindow), exc);
    }
    void CopyToClipboard(const std::u16string& text) override { PutOnClipboard(text); }
    void RestoreArrowCursor() override {
        Gui().SetCursor(Gui().LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */));
    }
    bool FireAction(TExceptAction action, CrashException& exc, void* parentWindow) override {
        // Runs the action handlers for this action with the exception and parent window; the
        // result is whatever FireEvent returns.
        return FireEvent(handling_, lists_, HandlerEvent::action, action, false, exc, parentWindow);
    }

private:
    HandlingPlatform& handling_;
    const HandlerLists& lists_;
};

}  // namespace

DeliveryPlatform& ProcessDeliveryPlatform(HandlingPlatform& handling, const HandlerLists& lists) {
    // Made on the first call; later calls ignore their arguments and return the same object.
    static Win32DeliveryPlatform platform(handling, lists);
    return platform;
}

}  // namespace brevant::crashreport
