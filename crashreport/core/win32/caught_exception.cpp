/*
 * Reports the exception that the calling thread is catching. It describes the exception while
 * std::current_exception is still available, keeping the thrown object alive through an
 * exception_ptr, and dispatches it. On the handling thread itself, the dispatch goes to a new
 * helper thread that takes ownership of the description.
 */
#include "crashreport/core/win32/caught_exception.h"

#include <windows.h>

#include <cxxabi.h>
#include <exception>
#include <memory>

#include "crashreport/core/win32/dispatch_exception.h"
#include "crashreport/core/win32/exception_objects.h"
#include "crashreport/core/win32/raise_records.h"

namespace brevant::crashreport {

namespace {

// What the catching thread knew of the exception, kept alive until it is reported.
struct CaughtException {
    std::exception_ptr keeper;  // the object must outlive the report
    DispatchArguments arguments;
    // The copy lives in the struct, so arguments.context stays valid for as long as the
    // description does.
    CONTEXT context{};
};

std::unique_ptr<CaughtException> DescribeCaughtException(TExceptSource source) {
    auto caught = std::make_unique<CaughtException>();
    caught->keeper = std::current_exception();
    void* object = ThrownObjectOf(caught->keeper);
    const std::type_info* type = abi::__cxa_current_exception_type();
    // Without a current object or type, nothing is described and the caller returns without
    // reporting.
    if (!object || !type) return nullptr;
    DispatchArguments& arguments = caught->arguments;
    arguments.object = object;
    arguments.objectType = type;
    arguments.source = source;
    // A caught exception is always marked as able to continue.
    arguments.canContinue = true;
    arguments.threadId = GetCurrentThreadId();
    const ThreadExceptState& state = CurrentExceptState();
    // Address and context come from the thread's state only when it recorded this very object;
    // otherwise they keep their defaults.
    if (state.lastObject == object) {
        arguments.address = state.lastAddress;
        if (state.hasContext) {
            caught->context = state.context;
            arguments.context = &caught->context;
        }
    }
    return caught;
}

DWORD WINAPI ReportForHandlingThread(void* parameter) {
    // The helper owns the description and frees it when the dispatch returns.
    std::unique_ptr<CaughtException> caught(static_cast<CaughtException*>(parameter));
    DispatchException(caught->arguments);
    return 0;
}

}  // namespace

void ReportCaughtException(TExceptSource source) {
    try {
        std::unique_ptr<CaughtException> caught = DescribeCaughtException(source);
        if (!caught) return;
        // On any other thread the dispatch runs synchronously, and the description is freed when
        // it returns.
        if (GetCurrentThreadId() != HandlingThreadId()) {
            DispatchException(caught->arguments);
            return;
        }
        // Ownership is released only once the thread exists; if creation fails, the unique_ptr
        // frees the description and nothing is reported. The handle is closed at once and the
        // thread is not waited for.
        if (HANDLE helper = CreateThread(nullptr, 0, ReportForHandlingThread, caught.get(), 0, nullptr)) {
            caught.release();
            CloseHandle(helper);
        }
    } catch (...) {
        // A report that cannot even be described is given up; the caller goes on.
    }
}

}  // namespace brevant::crashreport
