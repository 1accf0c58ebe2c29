#pragma once
// The first half of the pipeline's new-exception step: what a handling request says of its
// exception, as the facts a CrashException is made from. The request's pointers (the thrown
// object, the context, the inner chain) are read by the process that wrote them, through
// RequestReader; everything else is taken over as it stands.

#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/core/crash_exception.h"
#include "crashreport/core/handle_request.h"

namespace brevant::crashreport {

class RequestReader {
public:
    virtual ExceptionObjectInfo DescribeObject(std::uintptr_t object) = 0;
    // The stack as the object's throw left it, empty when none was copied.
    virtual std::string PreparedCallStackOf(std::uintptr_t object) = 0;
    // The platform's CONTEXT at the address.
    virtual std::vector<std::uint8_t> ContextBytes(std::uintptr_t context) = 0;
    // The crashed thread's pending inner exceptions (it waits while they are read).
    virtual std::vector<InnerExceptionInfo> InnerChain(std::uintptr_t chain) = 0;
    virtual std::uint32_t CurrentThreadId() = 0;

protected:
    ~RequestReader() = default;
};

CrashExceptionFacts FactsFromRequest(const HandleRequest& request, RequestReader& reader);

}  // namespace brevant::crashreport
