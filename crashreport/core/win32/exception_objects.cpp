/*
 * Reads a thrown object's class, ancestry and message from the Itanium C++ ABI run-time type
 * information, and checks each pointer with IsReadable before following it.
 * TypeThroughVirtualTable takes an object's type_info from the slot just before its virtual table.
 * KindOf accepts that type_info only when its own virtual table matches one of the three ABI
 * type-information classes, obtained here through the local classes. WalkBases then follows the
 * single or multiple base records to decide whether a class is or derives from a name. RawMessage
 * reaches Exception or std::exception through the type's own catch test. NewOsExceptionObject
 * turns an operating-system exception code into an Exception subclass that carries a built
 * message.
 */
#include "crashreport/core/win32/exception_objects.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

#include "base/exception.h"
#include "base/path_names.h"
#include "base/utf16_text.h"
#include "base/win32/own_memory.h"
#include "base/win32/wide_text.h"
#include "crashreport/core/exception_texts.h"
#include "crashreport/core/os_exception_message.h"

namespace brevant::crashreport {

namespace {

// Classes with no base, one base and several bases: their type information objects' virtual
// tables tell a real class type information from random memory.
struct RootClass {
    virtual ~RootClass() = default;
};
struct SecondRoot {
    virtual ~SecondRoot() = default;
};
struct SingleClass : RootClass {};
struct MultipleClass : RootClass, SecondRoot {};

// Under the ABI, a type_info's first word is its virtual table pointer, so comparing it tells
// which kind of type information an unknown object is.
const void* VirtualTableOf(const std::type_info& info) {
    return *reinterpret_cast<const void* const*>(&info);
}

enum class TypeInfoKind { none, root, single, multiple };

TypeInfoKind KindOf(const std::type_info* info) {
    // Two words are checked: the virtual table pointer and the name pointer that follows it. A
    // table that matches none of the three gives none, and callers treat that as not a class.
    if (!IsReadable(info, sizeof(void*) * 2)) return TypeInfoKind::none;
    const void* table = VirtualTableOf(*info);
    if (table == VirtualTableOf(typeid(RootClass))) return TypeInfoKind::root;
    if (table == VirtualTableOf(typeid(SingleClass))) return TypeInfoKind::single;
    if (table == VirtualTableOf(typeid(MultipleClass))) return TypeInfoKind::multiple;
    return TypeInfoKind::none;
}

// The type information of a polymorphic object, or null when the pointer is not one.
const std::type_info* TypeThroughVirtualTable(const void* object) {
    if (!IsReadable(object, sizeof(void*))) return nullptr;
    const void* const* table = *static_cast<const void* const* const*>(object);
    // Under the ABI, the word just before the address an object's table pointer holds points to
    // the class's type_info.
    if (!IsReadable(table - 1, sizeof(void*))) return nullptr;
    const auto* info = static_cast<const std::type_info*>(table[-1]);
    return KindOf(info) == TypeInfoKind::none ? nullptr : info;
}

bool NameIsReadable(const std::type_info& info) {
    const char* name = info.name();
    // At most 4096 bytes are tried, one at a time, so a name pointer that is bad or has no
    // terminator within that range is rejected instead of being read past.
    for (std::size_t i = 0; i < 4096; ++i) {
        if (!IsReadable(name + i, 1)) return false;
        if (name[i] == 0) return true;
    }
    return false;
}

bool WalkBases(const std::type_info& info, std::u16string_view name, int depth) {
    // Depth is capped at 64 levels and at most 256 bases are tried per class, so a damaged or
    // cyclic base record ends in false rather than endless recursion. Names are compared without
    // namespaces, so same-named classes in different namespaces both match.
    if (depth > 64 || !NameIsReadable(info)) return false;
    if (ClassNameOf(info) == name) return true;
    switch (KindOf(&info)) {
        case TypeInfoKind::single:
            return WalkBases(*static_cast<const abi::__si_class_type_info&>(info).__base_type, name, depth + 1);
        case TypeInfoKind::multiple: {
            const auto& many = static_cast<const abi::__vmi_class_type_info&>(info);
            for (unsigned i = 0; i < many.__base_count && i < 256; ++i)
                if (WalkBases(*many.__base_info[i].__base_type, name, depth + 1)) return true;
            return false;
        }
        default:
            return false;
    }
}

// The object as the given base class, when its dynamic type derives from it.
template <typename Base>
const Base* AsBase(const void* object, const std::type_info& type) {
    // adjusted starts as the object's own address, and __do_catch rewrites it to the base
    // sub-object's address, which can differ under multiple inheritance.
    void* adjusted = const_cast<void*>(object);
    if (type == typeid(Base)) return static_cast<const Base*>(object);
    // A type that is not class type information is refused before its catch test is called.
    if (KindOf(&type) == TypeInfoKind::none) return nullptr;
    // The thrown type's own catch test finds the base sub-object, as a catch clause would.
    if (typeid(Base).__do_catch(&type, &adjusted, 1)) return static_cast<const Base*>(adjusted);
    return nullptr;
}

std::u16string RawMessage(const void* object, const std::type_info& type) {
    // Exception is tried before std::exception, so a class deriving from both reports Message(),
    // and a class deriving from neither reports its class name as the message.
    if (const Exception* ours = AsBase<Exception>(object, type)) return ours->Message();
    if (const std::exception* standard = AsBase<std::exception>(object, type)) return FromUtf8(standard->what());
    return ClassNameOf(type);
}

}  // namespace

std::u16string ClassNameOf(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails, the mangled name is kept, and std::free(nullptr) does nothing.
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    // Namespaces go; template arguments keep theirs.
    std::size_t templateStart = name.find('<');
    // The search for :: stops at the first <, so brevant::crashreport::EAbort becomes EAbort,
    // while a::Holder<std::string> becomes Holder<std::string> with its argument's namespace
    // intact.
    std::size_t scope = name.rfind("::", templateStart == std::string::npos ? std::string::npos : templateStart);
    if (scope != std::string::npos) name = name.substr(scope + 2);
    return FromUtf8(name);
}

bool TypeIsOrDerives(const std::type_info& type, std::u16string_view name) {
    return WalkBases(type, name, 0);
}

ExceptionObjectInfo DescribeObject(void* object, const std::type_info* type) {
    ExceptionObjectInfo info;
    info.object = object;
    if (type == nullptr) type = TypeThroughVirtualTable(object);
    // A null object, or a type that could not be found, gives the class Unknown. The message is
    // Unknown for a non-null object and empty for a null one.
    if (type == nullptr || object == nullptr) {
        info.className = u"Unknown";
        info.message = object ? u"Unknown" : u"";
        return info;
    }
    info.className = ClassNameOf(*type);
    info.message = CleanedMessageText(RawMessage(object, *type));
    // The lambda holds only the type pointer and walks its bases again on every call.
    info.isOrDerives = [type](std::u16string_view name) { return TypeIsOrDerives(*type, name); };
    return info;
}

bool ClassIsOrDerives(const void* object, std::u16string_view name, std::u16string* className) {
    // A type passed in elsewhere is not used here: the object must be polymorphic for its type to
    // be found at all.
    const std::type_info* type = TypeThroughVirtualTable(object);
    if (type == nullptr || !NameIsReadable(*type)) return false;
    // className is filled even when the derivation test below fails.
    if (className) *className = ClassNameOf(*type);
    return name.empty() || TypeIsOrDerives(*type, name);
}

std::u16string ExceptClassText(const void* object) {
    std::u16string name;
    // An empty name matches any valid class, so only the name lookup decides between the class
    // name and Unknown.
    return ClassIsOrDerives(object, u"", &name) ? name : u"Unknown";
}

std::u16string ExceptMessageText(const void* object) {
    const std::type_info* type = TypeThroughVirtualTable(object);
    if (type == nullptr || !NameIsReadable(*type)) return u"Unknown";
    return CleanedMessageText(RawMessage(object, *type));
}

Exception* NewOsExceptionObject(const EXCEPTION_RECORD& record) {
    // The first two information words are read only when NumberParameters says they exist;
    // otherwise they are 0.
    OsExceptionFacts facts{record.ExceptionCode, reinterpret_cast<std::uintptr_t>(record.ExceptionAddress),
                           record.NumberParameters > 0 ? record.ExceptionInformation[0] : 0,
                           record.NumberParameters > 1 ? record.ExceptionInformation[1] : 0};
    // Gives the message builder the file name of the module holding an address. It is empty when
    // no module contains the address or its byte cannot be read. The unchanged-refcount flag means
    // no FreeLibrary is owed.
    std::u16string message = OsExceptionMessage(facts, [](std::uint64_t address) -> std::optional<std::u16string> {
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(address)), &module))
            return std::nullopt;
        if (!IsReadable(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), 1)) return std::nullopt;
        return FileNameOf(ModulePath(module));
    });
    // Underflow and inexact result share EUnderflow, the three float faults below share
    // EInvalidOp, and any code not listed becomes EExternalException.
    switch (record.ExceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION:
            return new EAccessViolation(message);
        case EXCEPTION_STACK_OVERFLOW:
            return new EStackOverflow(message);
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            return new EDivByZero(message);
        case EXCEPTION_INT_OVERFLOW:
            return new EIntOverflow(message);
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
            return new ERangeError(message);
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
            return new EZeroDivide(message);
        case EXCEPTION_FLT_OVERFLOW:
            return new EOverflow(message);
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_FLT_INEXACT_RESULT:
            return new EUnderflow(message);
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_STACK_CHECK:
            return new EInvalidOp(message);
        case EXCEPTION_PRIV_INSTRUCTION:
            return new EPrivilege(message);
        case STATUS_CONTROL_C_EXIT:
            return new EControlC(message);
        default:
            return new EExternalException(message);
    }
}

}  // namespace brevant::crashreport
