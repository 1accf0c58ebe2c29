/*
 * Sends a mail through MAPISendMail from mapi32.dll, using the ANSI MAPI structures. Every text is
 * converted to the ANSI code page and kept alive in one vector until the call returns. Recipients
 * come from MapiRecipients. While the call runs, the parent window stops being topmost and the
 * main thread is resumed. MAPI results map to kSent, kCancelledByUser or kNotSent.
 */
#include <windows.h>

#include <mapi.h>

#include "base/win32/loader_lock.h"
#include "base/win32/system_functions.h"
#include "crashreport/core/win32/thread_pausing.h"
#include "crashreport/delivery/mail_recipients.h"
#include "crashreport/delivery/win32/not_topmost.h"
#include "crashreport/delivery/win32/send_report.h"

namespace brevant::crashreport {

namespace {

std::string Ansi(const std::u16string& text) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
    // Passing -1 makes the length include the terminator; 0 means failure, which gives an empty
    // string.
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes.data(), length, nullptr, nullptr);
    // The terminator counted in length is dropped.
    bytes.resize(static_cast<std::size_t>(length - 1));
    return bytes;
}

std::u16string FromAnsi(const std::string& bytes) {
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, reinterpret_cast<wchar_t*>(text.data()), length);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

// The ANSI form of a path, or its short form when the ANSI one would name another file.
std::string AnsiPath(const std::u16string& path) {
    std::string ansi = Ansi(path);
    // The round trip catches characters that the ANSI code page cannot hold; if converting back
    // gives the original path, the ANSI form names the same file.
    if (FromAnsi(ansi) == path) return ansi;
    wchar_t shortPath[MAX_PATH + 1];
    const DWORD length = GetShortPathNameW(reinterpret_cast<const wchar_t*>(path.c_str()), shortPath, MAX_PATH + 1);
    // If there is no short name, or it does not fit, the lossy ANSI form is used anyway.
    if (length == 0 || length > MAX_PATH) return ansi;
    return Ansi(std::u16string(reinterpret_cast<const char16_t*>(shortPath), length));
}

}  // namespace

int MailViaMapi(const std::u16string& addresses, const std::u16string& subject, const std::u16string& body, bool silent,
                HWND parentWindow, const std::vector<std::u16string>& sendAsNames,
                const std::vector<std::u16string>& files) {
    // While the loader lock is held (waited on for kLoaderLockWaitMs), no mail is attempted.
    if (LoaderLockHeld(kLoaderLockWaitMs)) return kNotSent;
    // Loaded on demand and kept: a mail client may leave threads of its own running.
    // The system's mapi32 hands the call on to the mail client the registry names.
    auto sendMail = SystemFunction<LPMAPISENDMAIL>(L"mapi32.dll", "MAPISendMail");
    if (!sendMail) return kNotSent;

    const std::vector<MapiRecipient> recipients = MapiRecipients(addresses);
    std::vector<std::string> texts;  // keeps every ANSI text alive for the call
    // The reserve matches the exact number of keep calls: two per recipient, two per file, plus
    // subject and body. Without it, a reallocation would move short strings stored inline and
    // leave pointers already handed out dangling.
    texts.reserve(2 * recipients.size() + 2 * files.size() + 2);
    auto keep = [&texts](std::string text) { return texts.emplace_back(std::move(text)).data(); };

    std::vector<MapiRecipDesc> to(recipients.size());
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        to[i].ulRecipClass = MAPI_TO;
        to[i].lpszName = keep(Ansi(recipients[i].name));
        to[i].lpszAddress = keep(Ansi(recipients[i].address));
    }
    std::vector<MapiFileDesc> attachments(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A position of -1 tells MAPI that the attachment has no place in the body text.
        attachments[i].nPosition = static_cast<ULONG>(-1);
        attachments[i].lpszPathName = keep(AnsiPath(files[i]));
        // Without a send-as name for this index, the full path doubles as the shown file name.
        attachments[i].lpszFileName = keep(Ansi(i < sendAsNames.size() ? sendAsNames[i] : files[i]));
    }
    MapiMessage message{};
    message.lpszSubject = keep(Ansi(subject));
    message.lpszNoteText = keep(Ansi(body));
    message.nRecipCount = static_cast<ULONG>(to.size());
    message.lpRecips = to.empty() ? nullptr : to.data();
    message.nFileCount = static_cast<ULONG>(attachments.size());
    message.lpFiles = attachments.empty() ? nullptr : attachments.data();
    // The mail goes without a dialog only when silent and there is at least one recipient;
    // otherwise the user is shown logon and the mail dialog to address it.
    const FLAGS flags = silent && !to.empty() ? 0 : MAPI_LOGON_UI | MAPI_DIALOG;

    ULONG result;
    {
        NotTopmostWhileAlive notTopmost(parentWindow);
        // The mail client may need the main thread's windows.
        const bool mainResumed = ResumeMainThread();
        // A C++ exception thrown out of the mail client becomes MAPI_E_FAILURE, which returns
        // kNotSent.
        try {
            result = sendMail(0, reinterpret_cast<ULONG_PTR>(parentWindow), &message, flags, 0);
        } catch (...) {
            result = MAPI_E_FAILURE;
        }
        // The main thread is suspended again only if this call resumed it.
        if (mainResumed) SuspendMainThread();
    }
    if (result == SUCCESS_SUCCESS) return kSent;
    if (result == MAPI_USER_ABORT) return kCancelledByUser;
    return kNotSent;
}

}  // namespace brevant::crashreport
