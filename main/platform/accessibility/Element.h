#pragma once

#include <QHashFunctions>

#include <functional>
#include <memory>

namespace platform {

// What an accessibility element refers to, as the implementation behind the
// platform layer knows it (a simulated node, an X11 window, an AT-SPI object).
class ElementRef {
public:
    virtual ~ElementRef() = default;
    virtual bool equals(const ElementRef& other) const = 0;
    virtual size_t hash() const = 0;
};

// A shared handle to another application's accessibility element. Copies refer
// to the same element; two handles are equal when they name the same element.
class Element {
public:
    Element() = default;
    explicit Element(std::shared_ptr<const ElementRef> ref) : ref_(std::move(ref)) {}

    bool isNull() const { return !ref_; }
    const ElementRef* ref() const { return ref_.get(); }
    template <class T>
    const T* as() const { return dynamic_cast<const T*>(ref_.get()); }

    friend bool operator==(const Element& a, const Element& b)
    {
        if (a.ref_ == b.ref_)
            return true;
        return a.ref_ && b.ref_ && a.ref_->equals(*b.ref_);
    }
    size_t hash() const { return ref_ ? ref_->hash() : 0; }

private:
    std::shared_ptr<const ElementRef> ref_;
};

inline size_t qHash(const Element& element, size_t seed = 0) { return qHashMulti(seed, element.hash()); }

} // namespace platform

template <>
struct std::hash<platform::Element> {
    size_t operator()(const platform::Element& element) const noexcept { return element.hash(); }
};
