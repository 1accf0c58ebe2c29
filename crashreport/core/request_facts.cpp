#include "crashreport/core/request_facts.h"

namespace brevant::crashreport {

CrashExceptionFacts FactsFromRequest(const HandleRequest& request, RequestReader& reader) {
    CrashExceptionFacts facts;
    facts.type = request.exceptType;
    facts.object = reader.DescribeObject(request.exceptObject);
    facts.address = request.exceptAddress;
    facts.canContinue = request.canContinue;
    // A request without a thread comes from the crashed thread itself.
    facts.crashedThreadId = request.threadId ? request.threadId : reader.CurrentThreadId();
    facts.stackPointer = request.stackPointer;
    facts.framePointer = request.framePointer;
    if (request.context) facts.context = reader.ContextBytes(request.context);
    facts.osRecord.assign(request.osRecord, request.osRecord + sizeof(request.osRecord));
    facts.source = request.source;
    // By the time a caught or rethrown exception is reported, the frames below its handler are
    // gone: its stack is the one its throw left. An operating-system exception has none; it is
    // walked from its context.
    if (request.exceptObject) facts.preparedStack = reader.PreparedCallStackOf(request.exceptObject);
    facts.relatedObject = reinterpret_cast<void*>(request.relatedObject);
    facts.package = request.package;
    if (request.innerChain) facts.inner = reader.InnerChain(request.innerChain);
    return facts;
}

}  // namespace brevant::crashreport
