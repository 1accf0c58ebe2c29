#pragma once
// Functions of system libraries that the program does not import but binds late: linking
// them would load their libraries (user32 and gdi32 above all) into every program that
// carries the crash reporter, C console programs included, and change how such a program
// starts and fails. A library is loaded from the system folder only: by its bare name the
// loader would look beside the program and in the current folder first.

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

namespace brevant {

enum class SystemLibraryUse {
    Load,      // loaded from the system folder when the process does not have it yet, and kept
    IfLoaded,  // only when the process has it already: nothing is null but not loaded
};

// A system library ("user32.dll") the process has, else one loaded from the system folder;
// null when neither.
HMODULE SystemLibrary(const wchar_t* library, SystemLibraryUse use = SystemLibraryUse::Load);
// An entry of a system library; null when the library or the entry is missing.
void* SystemEntry(const wchar_t* library, const char* name, SystemLibraryUse use = SystemLibraryUse::Load);

template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name, SystemLibraryUse use = SystemLibraryUse::Load) {
    return reinterpret_cast<Function>(SystemEntry(library, name, use));
}

// A system library loaded from the system folder with a reference of its own (null when it
// cannot be); FreeLibrary gives the reference back.
HMODULE LoadSystemLibrary(const wchar_t* library);

// A system library that a report needs briefly, freed with this object, so that a program that
// never reports does not keep it.
class ScopedSystemLibrary {
public:
    explicit ScopedSystemLibrary(const wchar_t* library) : module_(LoadSystemLibrary(library)) {}
    ~ScopedSystemLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    ScopedSystemLibrary(const ScopedSystemLibrary&) = delete;
    ScopedSystemLibrary& operator=(const ScopedSystemLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // Null when the library or the entry is missing.
    template <typename Function>
    Function Entry(const char* name) const {
        return module_ != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)))
                                  : nullptr;
    }

private:
    HMODULE module_;
};

template <typename Function>
bool BindSystemFunction(Function& function, const wchar_t* library, const char* name, SystemLibraryUse use) {
    function = SystemFunction<Function>(library, name, use);
    return function != nullptr;
}

// A table of system functions from a list of X(library, function) items, the library named
// without ".dll": a member of the function's own name and type for each, and Bind, which
// fills them all and says whether every one was found.
#define BREVANT_SYSTEM_FUNCTION_MEMBER(library, name) decltype(&::name) name = nullptr;
#define BREVANT_SYSTEM_FUNCTION_BIND(library, name) \
    complete = ::brevant::BindSystemFunction(this->name, L## #library L".dll", #name, use) && complete;
#define BREVANT_SYSTEM_FUNCTION_TABLE(Table, LIST)   \
    struct Table {                                   \
        LIST(BREVANT_SYSTEM_FUNCTION_MEMBER)         \
        bool Bind(::brevant::SystemLibraryUse use) { \
            bool complete = true;                    \
            LIST(BREVANT_SYSTEM_FUNCTION_BIND)       \
            return complete;                         \
        }                                            \
    };

namespace crashreport {

// The window functions of the crash reporter's runtime (message windows, pumping, sync calls),
// taken from user32 only when the process has it loaded already: a program without windows
// has no messages to pump and no window to call into, and its start stays free of user32.
// clang-format off
#define BREVANT_RUNTIME_WINDOW_FUNCTIONS(X) \
    X(user32, RegisterClassW)            \
    X(user32, UnregisterClassW)          \
    X(user32, CreateWindowExW)           \
    X(user32, DestroyWindow)             \
    X(user32, DefWindowProcW)            \
    X(user32, PeekMessageW)              \
    X(user32, TranslateMessage)          \
    X(user32, DispatchMessageW)          \
    X(user32, PostQuitMessage)           \
    X(user32, PostThreadMessageW)        \
    X(user32, PostMessageW)              \
    X(user32, SendMessageTimeoutW)       \
    X(user32, SendMessageW)              \
    X(user32, MsgWaitForMultipleObjects) \
    X(user32, GetWindowThreadProcessId)
// clang-format on
BREVANT_SYSTEM_FUNCTION_TABLE(User32Functions, BREVANT_RUNTIME_WINDOW_FUNCTIONS)

// Null while user32 is not loaded in the process (or lacks an entry).
const User32Functions* LoadedUser32();

// The window, drawing and dialog functions the crash reporter's windows, screenshot, mail and
// print use, loaded the first time a report is delivered.
// clang-format off
#define BREVANT_GUI_FUNCTIONS(X) \
    X(user32, AdjustWindowRectEx)       \
    X(user32, BeginPaint)               \
    X(user32, BringWindowToTop)         \
    X(user32, CloseClipboard)           \
    X(user32, CreateWindowExW)          \
    X(user32, DefWindowProcW)           \
    X(user32, DeleteMenu)               \
    X(user32, DestroyWindow)            \
    X(user32, DispatchMessageW)         \
    X(user32, DrawFocusRect)            \
    X(user32, DrawFrameControl)         \
    X(user32, DrawIconEx)               \
    X(user32, DrawTextW)                \
    X(user32, EmptyClipboard)           \
    X(user32, EnableWindow)             \
    X(user32, EndPaint)                 \
    X(user32, EnumWindows)              \
    X(user32, FillRect)                 \
    X(user32, FindWindowExW)            \
    X(user32, FrameRect)                \
    X(user32, GetActiveWindow)          \
    X(user32, GetClassInfoW)            \
    X(user32, GetClientRect)            \
    X(user32, GetCursorPos)             \
    X(user32, GetDC)                    \
    X(user32, GetFocus)                 \
    X(user32, GetIconInfo)              \
    X(user32, GetKeyState)              \
    X(user32, GetMessageW)              \
    X(user32, GetPropW)                 \
    X(user32, GetSysColor)              \
    X(user32, GetSysColorBrush)         \
    X(user32, GetSystemMenu)            \
    X(user32, GetSystemMetrics)         \
    X(user32, GetWindow)                \
    X(user32, GetWindowLongW)           \
    X(user32, GetWindowRect)            \
    X(user32, GetWindowTextW)           \
    X(user32, GetWindowThreadProcessId) \
    X(user32, InvalidateRect)           \
    X(user32, IsDialogMessageW)         \
    X(user32, IsIconic)                 \
    X(user32, IsWindow)                 \
    X(user32, IsWindowEnabled)          \
    X(user32, IsWindowVisible)          \
    X(user32, KillTimer)                \
    X(user32, LoadCursorW)              \
    X(user32, LoadImageW)               \
    X(user32, MessageBeep)              \
    X(user32, MessageBoxW)              \
    X(user32, MoveWindow)               \
    X(user32, OpenClipboard)            \
    X(user32, PeekMessageW)             \
    X(user32, PostMessageW)             \
    X(user32, PostQuitMessage)          \
    X(user32, PostThreadMessageW)       \
    X(user32, RegisterClassW)           \
    X(user32, ReleaseCapture)           \
    X(user32, ReleaseDC)                \
    X(user32, RemovePropW)              \
    X(user32, ScreenToClient)           \
    X(user32, SendMessageW)             \
    X(user32, SetActiveWindow)          \
    X(user32, SetCapture)               \
    X(user32, SetClipboardData)         \
    X(user32, SetCursor)                \
    X(user32, SetFocus)                 \
    X(user32, SetForegroundWindow)      \
    X(user32, SetPropW)                 \
    X(user32, SetTimer)                 \
    X(user32, SetWindowLongW)           \
    X(user32, SetWindowPos)             \
    X(user32, SetWindowTextW)           \
    X(user32, ShowWindow)               \
    X(user32, SystemParametersInfoW)    \
    X(user32, TranslateMessage)         \
    X(gdi32, BitBlt)                    \
    X(gdi32, CombineRgn)                \
    X(gdi32, CreateCompatibleDC)        \
    X(gdi32, CreateDCW)                 \
    X(gdi32, CreateDIBSection)          \
    X(gdi32, CreateFontIndirectW)       \
    X(gdi32, CreateRectRgn)             \
    X(gdi32, CreateSolidBrush)          \
    X(gdi32, DeleteDC)                  \
    X(gdi32, DeleteObject)              \
    X(gdi32, EndDoc)                    \
    X(gdi32, EndPage)                   \
    X(gdi32, GdiFlush)                  \
    X(gdi32, GetCurrentObject)          \
    X(gdi32, GetDeviceCaps)             \
    X(gdi32, GetObjectW)                \
    X(gdi32, GetRgnBox)                 \
    X(gdi32, GetStockObject)            \
    X(gdi32, GetTextFaceW)              \
    X(gdi32, SelectClipRgn)             \
    X(gdi32, SelectObject)              \
    X(gdi32, SetBkColor)                \
    X(gdi32, SetBkMode)                 \
    X(gdi32, SetMapMode)                \
    X(gdi32, SetTextColor)              \
    X(gdi32, StartDocW)                 \
    X(gdi32, StartPage)                 \
    X(gdi32, StretchDIBits)
// clang-format on
BREVANT_SYSTEM_FUNCTION_TABLE(GuiFunctions, BREVANT_GUI_FUNCTIONS)

// The dialogs and controls come with libraries of their own (which load the shell too): only
// when a dialog or a progress bar is really needed.
#define BREVANT_DIALOG_FUNCTIONS(X) X(comdlg32, GetSaveFileNameW) X(comdlg32, PrintDlgW)
BREVANT_SYSTEM_FUNCTION_TABLE(DialogFunctions, BREVANT_DIALOG_FUNCTIONS)
// clang-format off
#define BREVANT_CONTROL_FUNCTIONS(X)    \
    X(comctl32, DefSubclassProc)        \
    X(comctl32, ImageList_Create)       \
    X(comctl32, ImageList_Destroy)      \
    X(comctl32, InitCommonControls)     \
    X(comctl32, RemoveWindowSubclass)   \
    X(comctl32, SetWindowSubclass)
// clang-format on
BREVANT_SYSTEM_FUNCTION_TABLE(ControlFunctions, BREVANT_CONTROL_FUNCTIONS)

// Each loads its libraries on first use and throws std::runtime_error when a function is
// missing (the delivery step then ends as any failure in handling does).
const GuiFunctions& Gui();
const DialogFunctions& Dialogs();
const ControlFunctions& Controls();

}  // namespace crashreport

}  // namespace brevant
