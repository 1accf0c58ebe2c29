#pragma once
// The one implementation of the basic reference-counted interface. An object lists the
// interfaces it offers, each with the identifiers it answers to; the first interface also
// answers to the basic identifier. The object deletes itself when its last reference goes.
//
// Birth: the count starts at 0, and the one way to make an object is RefPtr<T>(new T(...)),
// whose reference is the first. RefPtr::Adopt is only for a reference an operation handed out
// (QueryInterface, a zoomed picture).

#include <atomic>

#include "base/reference_counted.h"

namespace brevant {

// One interface of an object and the identifiers that select it in QueryInterface.
template <typename Interface, const InterfaceId&... kIds>
struct Offers {
    using Type = Interface;
    static bool Answers(const InterfaceId& id) { return ((id == kIds) || ...); }
};

template <typename FirstOffer, typename... MoreOffers>
class ReferenceCountedObject : public FirstOffer::Type, public MoreOffers::Type... {
public:
    std::int32_t QueryInterface(const InterfaceId& id, void** object) override {
        *object = nullptr;
        if (id == kReferenceCountedId || FirstOffer::Answers(id)) {
            *object = static_cast<typename FirstOffer::Type*>(this);
        } else {
            ((*object == nullptr && MoreOffers::Answers(id) ? *object = static_cast<typename MoreOffers::Type*>(this)
                                                            : nullptr),
             ...);
        }
        if (*object == nullptr) return kInterfaceMissing;
        AddRef();
        return kInterfaceFound;
    }
    std::uint32_t AddRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release() override {
        const std::uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    ReferenceCountedObject() = default;
    virtual ~ReferenceCountedObject() = default;

private:
    std::atomic<std::uint32_t> references_{0};
};

}  // namespace brevant
