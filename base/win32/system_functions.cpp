/*
 * Binds system library functions at run time. A module already in the process is used as it is;
 * otherwise it is loaded by full path from the system folder. The window, dialog and control
 * tables are bound once each on first use. LoadedUser32 waits until user32 is present.
 */
#include "base/win32/system_functions.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace brevant {

namespace {

std::wstring SystemFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        // When the path fits, the call returns its length without the null; otherwise it returns
        // the size needed with the null. A 300-character path in a 260 buffer returns 301, the
        // buffer grows to 301, and the next call returns 300.
        const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (length == 0) return {};
        if (length < folder.size()) return folder.substr(0, length);
        folder.resize(length);  // the size asked for, with its terminating null
    }
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* library) {
    const std::wstring folder = SystemFolder();
    if (folder.empty()) return nullptr;
    // The altered search path has the library's own imports looked for in the system folder
    // too, before the program's folder.
    return LoadLibraryExW((folder + L"\\" + library).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE SystemLibrary(const wchar_t* library, SystemLibraryUse use) {
    if (HMODULE module = GetModuleHandleW(library)) return module;
    // IfLoaded never loads, so an absent library gives null here.
    if (use == SystemLibraryUse::IfLoaded) return nullptr;
    return LoadSystemLibrary(library);  // kept: windows made later run its code
}

void* SystemEntry(const wchar_t* library, const char* name, SystemLibraryUse use) {
    HMODULE module = SystemLibrary(library, use);
    return module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

namespace crashreport {

namespace {

template <typename Table>
struct BoundTable {
    Table table;
    bool complete = false;
};

template <typename Table>
BoundTable<Table> Bound() {
    BoundTable<Table> bound;
    // Bound with Load, so a library not yet in the process is loaded here and kept.
    bound.complete = bound.table.Bind(SystemLibraryUse::Load);
    return bound;
}

template <typename Table>
const Table& Checked(const BoundTable<Table>& bound) {
    // The bound result sits in a function-local static, so an incomplete table makes every later
    // call throw again without retrying.
    if (!bound.complete) throw std::runtime_error("the system's window libraries are not available");
    return bound.table;
}

}  // namespace

const User32Functions* LoadedUser32() {
    static User32Functions functions;
    static std::atomic<int> state{0};  // 0 not tried yet (or not loaded then), 1 filled, 2 incomplete
    // State 0 is retried on each call until user32 is present. After that the outcome is fixed.
    if (state == 1) return &functions;
    if (state == 2) return nullptr;
    if (SystemLibrary(L"user32.dll", SystemLibraryUse::IfLoaded) == nullptr) return nullptr;
    static User32Functions filling;
    // A separate table is filled, so functions only ever receives a complete set.
    const bool complete = filling.Bind(SystemLibraryUse::IfLoaded);
    if (complete) functions = filling;
    state = complete ? 1 : 2;
    return complete ? &functions : nullptr;
}

const GuiFunctions& Gui() {
    static const BoundTable<GuiFunctions> bound = Bound<GuiFunctions>();
    return Checked(bound);
}

const DialogFunctions& Dialogs() {
    static const BoundTable<DialogFunctions> bound = Bound<DialogFunctions>();
    return Checked(bound);
}

const ControlFunctions& Controls() {
    static const BoundTable<ControlFunctions> bound = Bound<ControlFunctions>();
    return Checked(bound);
}

}  // namespace crashreport

}  // namespace brevant
