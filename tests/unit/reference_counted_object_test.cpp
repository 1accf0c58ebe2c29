// The one reference-counting template: each offered interface answers to its own identifiers
// (the first also to the basic one), and an object made the one way lives exactly as long as
// its references.
#include <gtest/gtest.h>

#include "base/reference_counted_object.h"

namespace brevant {
namespace {

// Both offers this interface, and its protected destructor keeps code from deleting an object
// through an IFirst pointer, so the object can only end through Release.
class IFirst : public IReferenceCounted {
public:
    virtual int First() = 0;

protected:
    ~IFirst() = default;
};

class ISecond : public IReferenceCounted {
public:
    virtual int Second() = 0;

protected:
    ~ISecond() = default;
};

// The test identifiers differ only in their first member; Both offers kFirstAliasId as a second
// identifier for IFirst, and it offers kUnknownId under no interface.
inline constexpr InterfaceId kFirstId = {1, 0, 0, {0}};
inline constexpr InterfaceId kFirstAliasId = {2, 0, 0, {0}};
inline constexpr InterfaceId kSecondId = {3, 0, 0, {0}};
inline constexpr InterfaceId kUnknownId = {4, 0, 0, {0}};

// Each Offers pairs an interface with the identifiers that select it, so IFirst answers to two
// identifiers and ISecond to one.
class Both final : public ReferenceCountedObject<Offers<IFirst, kFirstId, kFirstAliasId>, Offers<ISecond, kSecondId>> {
public:
    // The object keeps a reference to the caller's flag, so the test can see the destructor run
    // once the last reference goes.
    explicit Both(bool& destroyed) : destroyed_(destroyed) {}
    ~Both() override { destroyed_ = true; }
    int First() override { return 1; }
    int Second() override { return 2; }

private:
    bool& destroyed_;
};

TEST(ReferenceCountedObjectTest, EachIdentifierSelectsItsInterfaceWithAReferenceAndOthersGetNothing) {
    bool destroyed = false;
    RefPtr<Both> object(new Both(destroyed));
    struct Case {
        const InterfaceId& id;
        int answer;  // 0: not offered
    } cases[] = {{kReferenceCountedId, 1}, {kFirstId, 1}, {kFirstAliasId, 1}, {kSecondId, 2}, {kUnknownId, 0}};
    for (const Case& c : cases) {
        // found starts as a non-null value, so the missing case shows that QueryInterface writes
        // nullptr rather than leaving the pointer as it was.
        void* found = reinterpret_cast<void*>(1);
        const std::int32_t result = object->QueryInterface(c.id, &found);
        if (c.answer == 0) {
            EXPECT_EQ(result, kInterfaceMissing);
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_EQ(result, kInterfaceFound);
        // Answer 1 also covers kReferenceCountedId, because the first offered interface answers to
        // the basic identifier, so found points at the IFirst part.
        if (c.answer == 1) {
            // Adopt takes over the reference that QueryInterface added without adding another, so
            // leaving the scope releases it again.
            auto held = RefPtr<IFirst>::Adopt(static_cast<IFirst*>(found));
            EXPECT_EQ(held->First(), 1);
        } else {
            auto held = RefPtr<ISecond>::Adopt(static_cast<ISecond*>(found));
            EXPECT_EQ(held->Second(), 2);
        }
    }
    EXPECT_FALSE(destroyed) << "the handed-out references were all let go, the first one remains";
    // AddRef returns the new count: the RefPtr's reference plus this call makes 2.
    EXPECT_EQ(object->AddRef(), 2u) << "born with the one reference of its RefPtr";
    object->Release();
    // Release has undone the extra reference, so clearing the RefPtr drops the last one and runs
    // the destructor.
    object = nullptr;
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace brevant
