// The outcome of an operation that may refuse: a value, or the message that
// says why there is none. Every layer hands refusals back in this one shape;
// exceptions are for faults and are caught only at the program's boundaries.
//
// A refusal's message is written for the user and is shown as it stands.
// `Status` is the result of an operation that has no value to give.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace cogsmith {

// Why an operation refused: most refusals are plain; an input past one of the
// program's size limits says so, so that a reader can tell the user which
// limit it passed rather than only that the input did not read.
enum class RefusalKind { Plain, Limit };

struct Refusal {
    std::string message;
    RefusalKind kind = RefusalKind::Plain;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Refusal refusal) : state_(std::in_place_index<1>, std::move(refusal)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T& value() & { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // Why there is no value; empty when ok().
    const std::string& message() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).message;
    }
    // Plain when ok().
    RefusalKind refusalKind() const { return ok() ? RefusalKind::Plain : std::get<1>(state_).kind; }

private:
    std::variant<T, Refusal> state_;
};

using Status = Result<std::monostate>;
inline Status success() { return Status(std::monostate{}); }

} // namespace cogsmith
