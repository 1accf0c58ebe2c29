/*
 * Resolves the window, dialog and control functions at run time from the libraries named in the
 * BREVANT_*_FUNCTIONS lists. Each accessor fills its table once in a function-local static, which
 * C++ initializes once even when first calls race. If any entry was missing, every call to that
 * accessor then throws std::runtime_error.
 */
#include "base/win32/gui_functions.h"

#include <stdexcept>

namespace brevant::crashreport {

namespace {

template <typename Functions>
struct Loaded {
    Functions functions;
    bool complete = true;
};

// A library that does not load or a name it does not export gives a null entry, which marks the
// table incomplete.
FARPROC Entry(const wchar_t* library, const char* name) {
    // Loaded for good: windows and dialogs made later still run its code.
    const HMODULE module = LoadLibraryW(library);
    return module ? GetProcAddress(module, name) : nullptr;
}

template <typename Functions>
const Functions& Checked(const Loaded<Functions>& loaded) {
    if (!loaded.complete) throw std::runtime_error("the system's window libraries are not available");
    return loaded.functions;
}

// Casting through void* gives FARPROC the exact type of the declared function, so calls through
// the table are type-checked. L## #library turns the bare library name into a wide literal.
#define BREVANT_GUI_LOAD(library, name)                                                                        \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void*>(Entry(L## #library, #name))); \
    loaded.complete = loaded.complete && loaded.functions.name != nullptr;

template <typename Functions>
Loaded<Functions> Load();

template <>
Loaded<GuiFunctions> Load() {
    Loaded<GuiFunctions> loaded;
    BREVANT_GUI_FUNCTIONS(BREVANT_GUI_LOAD)
    return loaded;
}

template <>
Loaded<DialogFunctions> Load() {
    Loaded<DialogFunctions> loaded;
    BREVANT_DIALOG_FUNCTIONS(BREVANT_GUI_LOAD)
    return loaded;
}

template <>
Loaded<ControlFunctions> Load() {
    Loaded<ControlFunctions> loaded;
    BREVANT_CONTROL_FUNCTIONS(BREVANT_GUI_LOAD)
    return loaded;
}

#undef BREVANT_GUI_LOAD

}  // namespace

const GuiFunctions& Gui() {
    static const Loaded<GuiFunctions> loaded = Load<GuiFunctions>();
    return Checked(loaded);
}

const DialogFunctions& Dialogs() {
    static const Loaded<DialogFunctions> loaded = Load<DialogFunctions>();
    return Checked(loaded);
}

const ControlFunctions& Controls() {
    static const Loaded<ControlFunctions> loaded = Load<ControlFunctions>();
    return Checked(loaded);
}

}  // namespace brevant::crashreport
