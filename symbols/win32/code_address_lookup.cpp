/*
 * Answers questions about code addresses in the running process from the symbol stores embedded in
 * its modules: module, function, unit and source line, plus a cache that spares repeated line
 * lookups inside one line's range.
 */
#include "symbols/win32/code_address_lookup.h"

#include <windows.h>

#include "base/path_names.h"
#include "base/win32/wide_text.h"
#include "symbols/win32/module_symbols.h"

namespace brevant::symbols {

namespace {

std::u16string ModuleFileName(const void* module) {
    return FileNameOf(ModulePath(static_cast<HMODULE>(const_cast<void*>(module))));
}

}  // namespace

CodeAddressInfo LookupCodeAddress(std::uintptr_t address) {
    // Zero stands for the place in the calling function just after its call to LookupCodeAddress.
    if (address == 0) address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    CodeAddressInfo info;
    const void* module = ModuleOfAddress(address);
    if (!module) return info;
    info.moduleName = ModuleFileName(module);
    const auto symbol = PublicSymbolAt(address);
    // With a module but no symbol, info carries only the module name and found stays false.
    if (!symbol) return info;
    info.functionStart = symbol->start;
    info.functionName = symbol->name;
    info.unitName = UnitAt(address);
    info.line = SourceLineAt(address);
    info.found = true;
    return info;
}

std::int32_t LineAtAddress(std::uintptr_t address, LineCache& cache) {
    if (address >= cache.start && address < cache.end) return cache.line;
    cache.line = SourceLineAt(address);
    cache.start = address;
    cache.end = cache.line > 0 ? LineRangeEnd(address) : address + 1;
    return cache.line;
}

// Only an address at the exact start of a symbol gets a name, as "unit.name"; a text holding '%'
// gets the module's file name added.
std::u16string ProcNameAtAddress(std::uintptr_t address) {
    const auto symbol = PublicSymbolAt(address);
    if (!symbol || symbol->start != address) return {};
    const std::u16string& unit = symbol->unit;
    std::u16string text = unit.empty() ? symbol->name : unit + u"." + symbol->name;
    if (text.find(u'%') != std::u16string::npos) text += u" (" + ModuleFileName(ModuleOfAddress(address)) + u")";
    return text;
}

}  // namespace brevant::symbols
