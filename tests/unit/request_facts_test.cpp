// A handling request turned into the facts of its exception: plain values taken over, the
// request's pointers read through the reader only where they are set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crashreport/core/request_facts.h"

namespace brevant::crashreport {
namespace {

// Stands in for the reader that FactsFromRequest consults. Each pointer read is logged in `reads`
// as its kind plus the pointer in decimal, so tests can check which pointers were followed and in
// what order.
class ScriptedReader final : public RequestReader {
public:
    ExceptionObjectInfo DescribeObject(std::uintptr_t object) override {
        reads.push_back("object " + std::to_string(object));
        ExceptionObjectInfo info;
        // A zero object is still described, under a different class name, so a test can tell
        // whether the real object or nothing was described.
        info.className = object ? u"EAccessViolation" : u"Unknown";
        return info;
    }
    std::string PreparedCallStackOf(std::uintptr_t object) override {
        reads.push_back("stack " + std::to_string(object));
        return "prepared";
    }
    std::vector<std::uint8_t> ContextBytes(std::uintptr_t context) override {
        reads.push_back("context " + std::to_string(context));
        return {1, 2, 3};
    }
    std::vector<InnerExceptionInfo> InnerChain(std::uintptr_t chain) override {
        reads.push_back("chain " + std::to_string(chain));
        InnerExceptionInfo inner;
        inner.exceptClass = u"EInner";
        return {inner};
    }
    // Not logged. The 99 is recognisable when a request carries no thread and the calling thread
    // is taken instead.
    std::uint32_t CurrentThreadId() override { return 99; }
    std::vector<std::string> reads;
};

// Every field is set to a distinct value, so each fact can be traced back to the field it came
// from.
HandleRequest Request() {
    HandleRequest request{};
    request.threadId = 7;
    request.exceptType = TExceptType::etFrozen;
    request.exceptObject = 0x1000;
    request.exceptAddress = 0x401234;
    request.canContinue = false;
    request.stackPointer = 0x2000;
    request.framePointer = 0x2010;
    request.context = 0x3000;
    // Only the first and last bytes are marked. Checking both shows that the whole
    // kOsRecordBytes-long record was taken over.
    request.osRecord[0] = 0x05;
    request.osRecord[kOsRecordBytes - 1] = 0xC0;
    request.source = TExceptSource::esManual;
    request.relatedObject = 0x5000;
    request.package = 0x6000;
    request.innerChain = 0x7000;
    return request;
}

TEST(RequestFactsTest, ValuesAreTakenOverAndEverySetPointerIsReadOnce) {
    ScriptedReader reader;
    const CrashExceptionFacts facts = FactsFromRequest(Request(), reader);
    EXPECT_EQ(facts.type, TExceptType::etFrozen);
    EXPECT_EQ(facts.object.className, u"EAccessViolation");
    EXPECT_EQ(facts.address, 0x401234u);
    EXPECT_FALSE(facts.canContinue);
    EXPECT_EQ(facts.crashedThreadId, 7u);
    EXPECT_EQ(facts.stackPointer, 0x2000u);
    EXPECT_EQ(facts.framePointer, 0x2010u);
    EXPECT_EQ(facts.context, (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(facts.osRecord.size(), kOsRecordBytes);
    EXPECT_EQ(facts.osRecord.front(), 0x05);
    EXPECT_EQ(facts.osRecord.back(), 0xC0);
    EXPECT_EQ(facts.relatedObject, reinterpret_cast<void*>(0x5000));
    EXPECT_EQ(facts.package, 0x6000u);
    EXPECT_EQ(facts.preparedStack, "prepared");
    ASSERT_EQ(facts.inner.size(), 1u);
    EXPECT_EQ(facts.inner[0].exceptClass, u"EInner");
    // In decimal, 0x1000 is 4096, 0x3000 is 12288 and 0x7000 is 28672. The prepared stack is read
    // through the exception object's pointer, after the context.
    EXPECT_EQ(reader.reads, (std::vector<std::string>{"object 4096", "context 12288", "stack 4096", "chain 28672"}));
}

TEST(RequestFactsTest, MissingPointersAreNotReadAndTheCallingThreadIsTheCrashedOne) {
    HandleRequest request = Request();
    request.threadId = 0;
    request.exceptObject = 0;
    request.context = 0;
    request.innerChain = 0;
    ScriptedReader reader;
    const CrashExceptionFacts facts = FactsFromRequest(request, reader);
    EXPECT_EQ(facts.crashedThreadId, 99u);
    EXPECT_TRUE(facts.context.empty());
    EXPECT_TRUE(facts.preparedStack.empty());
    EXPECT_TRUE(facts.inner.empty());
    EXPECT_EQ(facts.object.className, u"Unknown") << "a missing object is still described, as unknown";
    // Only the zero object is described. The prepared stack, which is read through the object, is
    // never read, and neither are the zero context and chain.
    EXPECT_EQ(reader.reads, (std::vector<std::string>{"object 0"}));
}

}  // namespace
}  // namespace brevant::crashreport
