// The send assistant as a person meets it, with real windows on the display: typed keys move
// through its forms as the forms' rules say, Continue waits for what a form needs, and what was
// confirmed reaches the report, the sender address, the user's registry and the next assistant.
// Pictures of the three forms go to build/screenshots.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "crashreport/core/crash_exception.h"
#include "crashreport/report/bug_report.h"
#include "crashreport/runtime/assistant_running.h"
#include "crashreport/runtime/process_context.h"
#include "crashreport/settings/win32/win32_settings_host.h"
#include "crashreport/ui/contact_form.h"
#include "crashreport/ui/win32/form_window.h"
#include "test_windows.h"
#include "window_screenshot.h"

namespace brevant::crashreport {
namespace {

// Control identifiers: the main buttons first, then the form's items in order.
constexpr int kContinue = 100, kCancelId = 102;
constexpr int kNameEdit = 104, kEmailEdit = 106, kRememberCheck = 107;
constexpr int kDetailsMemo = 104;
constexpr int kAttachCheck = 103;

RefPtr<CrashException> NewException() {
    CrashExceptionFacts facts;
    facts.object.className = u"EAccessViolation";
    facts.object.message = u"Access violation at address 00401234.";
    auto made = CrashException::Create(ProcessSettingsHost(), GetModuleHandleW(nullptr), facts,
                                       ProcessHandlingContext().ports);
    made->SetShowPleaseWaitBox(false);
    return made;
}

void ForgetRememberedContact() {
    RegDeleteKeyW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kContactMemoryKey));
}

std::wstring RegistryText(const wchar_t* name) {
    wchar_t value[256] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kContactMemoryKey), name, RRF_RT_REG_SZ,
                     nullptr, value, &size) != ERROR_SUCCESS)
        return L"(none)";
    return value;
}

// The focused control of the form's thread.
HWND FocusedChild(HWND form) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info);
    return info.hwndFocus && GetParent(info.hwndFocus) == form ? info.hwndFocus : nullptr;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Keys as the keyboard sends them to the focused control, through the form's message loop.
void Press(HWND form, WPARAM key) {
    HWND target = FocusedChild(form);
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    LetWindowsSettle(2);
}

void Type(HWND form, const std::wstring& text) {
    HWND target = FocusedChild(form);
    for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
    LetWindowsSettle(2);
}

// Empties the focused edit and types the text into it.
void Retype(HWND form, const std::wstring& text) {
    SendMessageW(FocusedChild(form), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    Type(form, text);
}

// The send assistant on a thread of its own, as the handling thread runs it.
class RunningAssistant {
public:
    explicit RunningAssistant(RefPtr<CrashException> exc) : exc_(std::move(exc)) {
        thread_ = std::thread([this] {
            if (AssistantRef blueprint = exc_->GetAssistant(u"SendAssistant")) {
                outcome_ = RunAssistantWindows(*blueprint, *exc_, nullptr);
            }
            ended_ = true;
        });
    }
    ~RunningAssistant() {
        for (int i = 0; !ended_ && i < 100; ++i) {
            if (HWND form = FindWindowW(kFormWindowClass, nullptr)) PostMessageW(form, WM_CLOSE, 0, 0);
            Sleep(100);
        }
        thread_.join();
    }

    // The next form once it is up with the focus given, other than the one before (null after 20 s).
    HWND NextForm(HWND before = nullptr) const {
        for (int i = 0; i < 200; ++i) {
            HWND form = FindWindowW(kFormWindowClass, nullptr);
            if (form && form != before && IsWindowVisible(form) && FocusedChild(form)) {
                LetWindowsSettle(3);
                return form;
            }
            Sleep(100);
        }
        return nullptr;
    }
    bool WaitForEnd() const {
        for (int waited = 0; !ended_ && waited < 15000; waited += 50) Sleep(50);
        return ended_;
    }
    AssistantOutcome Outcome() const { return outcome_; }

private:
    RefPtr<CrashException> exc_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    AssistantOutcome outcome_ = AssistantOutcome::cancelled;
};

void Screenshot(HWND form, const wchar_t* name) {
    CreateDirectoryW(L"..\\..\\screenshots", nullptr);
    EXPECT_TRUE(SaveWindowScreenshot(form, std::wstring(L"..\\..\\screenshots\\") + name));
}

TEST(AssistantWindowTest, TheSendAssistantTakesTheContactTheStoryAndTheScreenshotIntoTheReport) {
    ForgetRememberedContact();
    RefPtr<CrashException> exc = NewException();
    RunningAssistant running(exc);

    HWND contact = running.NextForm();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(TextOf(contact), L"Send Assistant");
    RECT client;
    GetClientRect(contact, &client);
    EXPECT_GE(client.right, 315);
    EXPECT_EQ(FocusedChild(contact), GetDlgItem(contact, kNameEdit)) << "the first item that takes the focus";
    Retype(contact, L"Ann Lee");
    Press(contact, VK_RETURN);
    EXPECT_EQ(FocusedChild(contact), GetDlgItem(contact, kEmailEdit)) << "Enter moves on, past the label";
    Retype(contact, L"ann@example");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(contact, kContinue))) << "no domain yet";
    Type(contact, L".com");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(contact, kContinue)));
    Press(contact, VK_TAB);
    EXPECT_EQ(FocusedChild(contact), GetDlgItem(contact, kRememberCheck));
    Screenshot(contact, L"assistant_contact.png");
    Press(contact, VK_TAB);
    EXPECT_EQ(FocusedChild(contact), GetDlgItem(contact, kContinue)) << "past the last item to Continue";
    Press(contact, VK_RETURN);

    HWND details = running.NextForm(contact);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(FocusedChild(details), GetDlgItem(details, kDetailsMemo));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(details, kContinue))) << "the memo is empty";
    Retype(details, L"Saving the order");
    Press(details, VK_RETURN);
    Type(details, L"twice");
    EXPECT_EQ(TextOf(GetDlgItem(details, kDetailsMemo)), L"Saving the order\r\ntwice") << "Enter starts a line";
    Screenshot(details, L"assistant_details.png");
    SendMessageW(GetDlgItem(details, kContinue), BM_CLICK, 0, 0);

    HWND screenshot = running.NextForm(details);
    ASSERT_NE(screenshot, nullptr);
    EXPECT_EQ(FocusedChild(screenshot), GetDlgItem(screenshot, kContinue)) << "its ActiveControl";
    EXPECT_TRUE(exc->GetAppendScreenShot());
    Screenshot(screenshot, L"assistant_screenshot.png");
    SendMessageW(GetDlgItem(screenshot, kAttachCheck), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(screenshot, kContinue), BM_CLICK, 0, 0);

    ASSERT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.Outcome(), AssistantOutcome::confirmed);
    EXPECT_FALSE(exc->GetAppendScreenShot()) << "unchecked in the last form";
    EXPECT_EQ(exc->GetMailFrom(), u"Ann Lee <ann@example.com>");
    BugReport* report = exc->Report();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetBugReportHeader().GetContent(u"contact name"), u"Ann Lee");
    EXPECT_EQ(report->GetBugReportHeader().GetContent(u"contact email"), u"ann@example.com");
    EXPECT_EQ(report->GetBugReportSections().GetContent(u"error details"), u"Saving the order\r\ntwice");
    EXPECT_EQ(RegistryText(L"RememberEmail"), L"(none)") << "remember me was not checked";
}

TEST(AssistantWindowTest, EscapeOnTheSecondFormCancelsAndTheRememberedContactComesBack) {
    ForgetRememberedContact();
    {
        RefPtr<CrashException> exc = NewException();
        RunningAssistant running(exc);
        HWND contact = running.NextForm();
        ASSERT_NE(contact, nullptr);
        SetFocus(nullptr);
        SendMessageW(GetDlgItem(contact, kEmailEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"bob@example.org"));
        SendMessageW(GetDlgItem(contact, kNameEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        if (SendMessageW(GetDlgItem(contact, kRememberCheck), BM_GETCHECK, 0, 0) == 0) {
            SendMessageW(GetDlgItem(contact, kRememberCheck), BM_CLICK, 0, 0);
        }
        LetWindowsSettle(2);
        SendMessageW(GetDlgItem(contact, kContinue), BM_CLICK, 0, 0);
        HWND details = running.NextForm(contact);
        ASSERT_NE(details, nullptr);
        Press(details, VK_ESCAPE);
        ASSERT_TRUE(running.WaitForEnd());
        EXPECT_EQ(running.Outcome(), AssistantOutcome::cancelled);
        EXPECT_EQ(exc->GetMailFrom(), u"bob@example.org") << "the confirmed first form names the sender";
        EXPECT_EQ(exc->Report()->GetBugReportHeader().FindItem(u"contact email"), -1) << "cancelled: not reported";
    }
    EXPECT_EQ(RegistryText(L"RememberEmail"), L"bob@example.org");

    RefPtr<CrashException> exc = NewException();
    RunningAssistant running(exc);
    HWND contact = running.NextForm();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(contact, kEmailEdit)), L"bob@example.org");
    EXPECT_EQ(FocusedChild(contact), GetDlgItem(contact, kContinue)) << "every value came back";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(contact, kCancelId)));
    Press(contact, VK_ESCAPE);
    ASSERT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.Outcome(), AssistantOutcome::cancelled);
    EXPECT_EQ(RegistryText(L"RememberEmail"), L"bob@example.org") << "cancelling leaves the registry alone";
    ForgetRememberedContact();
}

}  // namespace
}  // namespace brevant::crashreport
