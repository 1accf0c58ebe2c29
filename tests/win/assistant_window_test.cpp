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
// Item identifiers are numbered per form, so 104 is the name edit on the contact form and the memo
// on the details form.
constexpr int kNameEdit = 104, kEmailEdit = 106, kRememberCheck = 107;
constexpr int kDetailsMemo = 104;
constexpr int kAttachCheck = 103;

// Each test makes its own exception, so what one assistant writes into a report or sender address
// does not carry into the next test.
RefPtr<CrashException> NewException() {
    CrashExceptionFacts facts;
    facts.object.className = u"EAccessViolation";
    facts.object.message = u"Access violation at address 00401234.";
    auto made = CrashException::Create(ProcessSettingsHost(), GetModuleHandleW(nullptr), facts,
                                       ProcessHandlingContext().ports);
    made->SetShowPleaseWaitBox(false);
    return made;
}

// The result is ignored, so a key that is already gone still counts as forgotten.
void ForgetRememberedContact() {
    RegDeleteKeyW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kContactMemoryKey));
}

// size is given in bytes (512 for 256 characters). A missing key or value reads as "(none)", so
// tests can state absence as text.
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

// Text longer than 511 characters comes back cut short.
std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Waits until the condition holds (false after 20 s): the form's thread takes its time, the
// more so under emulation.
template <typename Condition>
bool Eventually(Condition condition) {
    // The condition is checked once more after the last wait, so one that turns true during that
    // wait still counts.
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        LetWindowsSettle(1);
    }
    return condition();
}

// The focused control, once the form's thread has one.
HWND Focused(HWND form) {
    HWND focused = nullptr;
    // The assignment inside the condition keeps the last handle found, which stays null if the
    // wait runs out.
    Eventually([&] { return (focused = FocusedChild(form)) != nullptr; });
    return focused;
}

// Keys as the keyboard sends them to a control, through the form's message loop.
void Press(HWND control, WPARAM key) {
    // The key-down lParam gives a repeat count of 1. The key-up value also sets bit 30 (key was
    // down) and bit 31 (being released), as the system does for a real key release.
    PostMessageW(control, WM_KEYDOWN, key, 1);
    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
}

// Empties the edit and types the text into it, key by key; true once the edit shows it.
bool Retype(HWND edit, const std::wstring& text) {
    // The clear is sent and finishes before the characters are posted, so the edit is empty when
    // they arrive; the posted characters are then handled in order.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
    return Eventually([&] { return TextOf(edit) == text; });
}

// The send assistant on a thread of its own, as the handling thread runs it.
class RunningAssistant {
public:
    // If the exception has no "SendAssistant", outcome_ stays cancelled. ended_ is still set, so
    // WaitForEnd and the destructor do not hang.
    explicit RunningAssistant(RefPtr<CrashException> exc) : exc_(std::move(exc)) {
        thread_ = std::thread([this] {
            if (AssistantRef blueprint = exc_->GetAssistant(u"SendAssistant")) {
                outcome_ = RunAssistantWindows(*blueprint, *exc_, nullptr);
            }
            ended_ = true;
        });
    }
    // Open forms are closed repeatedly, 100 ms apart for up to 10 s, before join. A test that
    // stops at a failed ASSERT therefore still lets the thread leave its form and end.
    ~RunningAssistant() {
        for (int i = 0; !ended_ && i < 100; ++i) {
            if (HWND form = FindWindowW(kFormWindowClass, nullptr)) PostMessageW(form, WM_CLOSE, 0, 0);
            Sleep(100);
        }
        thread_.join();
    }

    // The next form once it is up with the focus given, other than the one before (null after 20 s).
    HWND NextForm(HWND before = nullptr) const {
        // Returns a form only once it is visible and has a focused child, so the keys and clicks
        // that follow reach a form that is ready. Polls 200 times, 100 ms apart.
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
    // Polls in 50 ms steps, so it gives up after 15 s.
    bool WaitForEnd() const {
        for (int waited = 0; !ended_ && waited < 15000; waited += 50) Sleep(50);
        return ended_;
    }
    // outcome_ is written on the thread before ended_ is set, so read it only after WaitForEnd has
    // returned true.
    AssistantOutcome Outcome() const { return outcome_; }

private:
    RefPtr<CrashException> exc_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    AssistantOutcome outcome_ = AssistantOutcome::cancelled;
};

// The path is relative to the working directory. CreateDirectoryW simply fails when the folder
// already exists, and the save is then tried anyway.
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
    // The contact form's client area must be at least 315 pixels wide.
    EXPECT_GE(client.right, 315);
    HWND name = GetDlgItem(contact, kNameEdit), email = GetDlgItem(contact, kEmailEdit);
    HWND continueButton = GetDlgItem(contact, kContinue);
    EXPECT_EQ(FocusedChild(contact), name) << "the first item that takes the focus";
    EXPECT_TRUE(Retype(name, L"Ann Lee"));
    Press(name, VK_RETURN);
    EXPECT_TRUE(Eventually([&] { return FocusedChild(contact) == email; })) << "Enter moves on, past the label";
    EXPECT_TRUE(Retype(email, L"ann@example"));
    // An address without a domain keeps Continue disabled.
    EXPECT_FALSE(IsWindowEnabled(continueButton)) << "no domain yet";
    EXPECT_TRUE(Retype(email, L"ann@example.com"));
    EXPECT_TRUE(Eventually([&] { return IsWindowEnabled(continueButton) != FALSE; }));
    Press(email, VK_TAB);
    EXPECT_TRUE(Eventually([&] { return FocusedChild(contact) == GetDlgItem(contact, kRememberCheck); }));
    Screenshot(contact, L"assistant_contact.png");
    Press(GetDlgItem(contact, kRememberCheck), VK_TAB);
    EXPECT_TRUE(Eventually([&] { return FocusedChild(contact) == continueButton; })) << "past the last item";
    // Enter on the focused Continue button confirms the contact form.
    Press(continueButton, VK_RETURN);

    HWND details = running.NextForm(contact);
    ASSERT_NE(details, nullptr);
    HWND memo = GetDlgItem(details, kDetailsMemo);
    EXPECT_EQ(FocusedChild(details), memo);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(details, kContinue))) << "the memo is empty";
    EXPECT_TRUE(Retype(memo, L"Saving the order"));
    Press(memo, VK_RETURN);
    // 18 is the 16 characters of "Saving the order" plus "\r\n", so Enter inserted a line break
    // instead of confirming the form.
    EXPECT_TRUE(Eventually([&] { return TextOf(memo).size() == 18; })) << "Enter starts a line";
    for (wchar_t c : std::wstring(L"twice")) PostMessageW(memo, WM_CHAR, c, 1);
    EXPECT_TRUE(Eventually([&] { return TextOf(memo) == L"Saving the order\r\ntwice"; }))
        << "the new line comes before the next word";
    Screenshot(details, L"assistant_details.png");
    SendMessageW(GetDlgItem(details, kContinue), BM_CLICK, 0, 0);

    HWND screenshot = running.NextForm(details);
    ASSERT_NE(screenshot, nullptr);
    EXPECT_EQ(FocusedChild(screenshot), GetDlgItem(screenshot, kContinue)) << "its ActiveControl";
    EXPECT_TRUE(exc->GetAppendScreenShot());
    Screenshot(screenshot, L"assistant_screenshot.png");
    // Clicking the attach check turns the screenshot off, which the final expectations read back
    // from the exception.
    SendMessageW(GetDlgItem(screenshot, kAttachCheck), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(screenshot, kContinue), BM_CLICK, 0, 0);

    ASSERT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.Outcome(), AssistantOutcome::confirmed);
    EXPECT_FALSE(exc->GetAppendScreenShot()) << "unchecked in the last form";
    // The sender address combines the name and the email as "Name <email>".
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
        SendMessageW(GetDlgItem(contact, kEmailEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"bob@example.org"));
        // The name is left empty, so the sender address below is just the email.
        SendMessageW(GetDlgItem(contact, kNameEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        if (SendMessageW(GetDlgItem(contact, kRememberCheck), BM_GETCHECK, 0, 0) == 0) {
            SendMessageW(GetDlgItem(contact, kRememberCheck), BM_CLICK, 0, 0);
        }
        // Gives the form time to see the changed texts and check before Continue is clicked.
        LetWindowsSettle(2);
        SendMessageW(GetDlgItem(contact, kContinue), BM_CLICK, 0, 0);
        HWND details = running.NextForm(contact);
        ASSERT_NE(details, nullptr);
        // Escape on the details form cancels the run, but the contact form was already confirmed.
        Press(Focused(details), VK_ESCAPE);
        ASSERT_TRUE(running.WaitForEnd());
        EXPECT_EQ(running.Outcome(), AssistantOutcome::cancelled);
        EXPECT_EQ(exc->GetMailFrom(), u"bob@example.org") << "the confirmed first form names the sender";
        // FindItem returns -1 when the header has no such item.
        EXPECT_EQ(exc->Report()->GetBugReportHeader().FindItem(u"contact email"), -1) << "cancelled: not reported";
    }
    EXPECT_EQ(RegistryText(L"RememberEmail"), L"bob@example.org");

    {
        RefPtr<CrashException> exc = NewException();
        RunningAssistant running(exc);
        HWND contact = running.NextForm();
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(TextOf(GetDlgItem(contact, kEmailEdit)), L"bob@example.org");
        // With every remembered value filled in, the form starts with focus on Continue.
        EXPECT_EQ(FocusedChild(contact), GetDlgItem(contact, kContinue)) << "every value came back";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(contact, kCancelId)));
        Press(Focused(contact), VK_ESCAPE);
        ASSERT_TRUE(running.WaitForEnd());
        EXPECT_EQ(running.Outcome(), AssistantOutcome::cancelled);
    }
    EXPECT_EQ(RegistryText(L"RememberEmail"), L"bob@example.org") << "cancelling leaves the registry alone";

    // "remember me" unchecked and confirmed: both values go.
    RefPtr<CrashException> exc = NewException();
    RunningAssistant running(exc);
    HWND contact = running.NextForm();
    ASSERT_NE(contact, nullptr);
    HWND remember = GetDlgItem(contact, kRememberCheck);
    // The remember check comes back checked from the earlier run, so this click unchecks it.
    SendMessageW(remember, BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(contact, kContinue), BM_CLICK, 0, 0);
    HWND details = running.NextForm(contact);
    ASSERT_NE(details, nullptr);
    // The run is cancelled on the details form, yet the confirmed contact form has already cleared
    // the remembered values.
    Press(Focused(details), VK_ESCAPE);
    ASSERT_TRUE(running.WaitForEnd());
    EXPECT_EQ(RegistryText(L"RememberName"), L"(none)");
    EXPECT_EQ(RegistryText(L"RememberEmail"), L"(none)");
    // Leaves the registry as the tests found it, so later runs start with no remembered contact.
    ForgetRememberedContact();
}

TEST(AssistantWindowTest, WithoutScreenshotsTheSendAssistantEndsAfterTheDetails) {
    RefPtr<CrashException> exc = NewException();
    // With screenshot depth 0 there is no screenshot form, so confirming the details form ends the
    // assistant.
    exc->SetScreenShotDepth(0);
    RunningAssistant running(exc);
    HWND contact = running.NextForm();
    ASSERT_NE(contact, nullptr);
    EXPECT_TRUE(Retype(GetDlgItem(contact, kEmailEdit), L"eve@example.net"));
    SendMessageW(GetDlgItem(contact, kContinue), BM_CLICK, 0, 0);
    HWND details = running.NextForm(contact);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(Retype(GetDlgItem(details, kDetailsMemo), L"Printing"));
    SendMessageW(GetDlgItem(details, kContinue), BM_CLICK, 0, 0);
    ASSERT_TRUE(running.WaitForEnd()) << "no third form";
    EXPECT_EQ(running.Outcome(), AssistantOutcome::confirmed);
    // The details text reaches the report even though the assistant has only two forms.
    EXPECT_EQ(exc->Report()->GetBugReportSections().GetContent(u"error details"), u"Printing");
}

}  // namespace
}  // namespace brevant::crashreport
