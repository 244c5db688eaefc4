#pragma once
// The outcome of anything that can fail: a success, carrying a T where it has one, or a
// failure. A Result made without saying which is a failure with no text, so that a path
// that forgets to set it never passes for a success.
//
// A failure has `code`, the system's number for it (an errno value; 0 when there is none),
// and `error`, the words for it: the host's own (a D-Bus error message, what ssh said), or
// ours with the file name; empty when nobody gave any. Where a result uses another kind
// of number for `code`, its function says so. The dispatcher logs `error`, or else the
// system's text for `code`.

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace plandrel {

namespace result_detail {

// What every failure carries, whatever a success would.
class FailureText {
public:
    int code() const { return code_; }
    const std::string& error() const { return error_; }

protected:
    FailureText() = default;
    FailureText(int code, std::string text) : code_(code), error_(std::move(text)) {}

private:
    int code_ = 0;
    std::string error_;
};

}  // namespace result_detail

template <class T = void>
class Result : public result_detail::FailureText {
public:
    Result() = default;

    static Result success(T value) {
        Result result;
        result.value_.emplace(std::move(value));
        return result;
    }
    static Result failure(int code, std::string text = {}) { return Result(code, std::move(text)); }
    static Result failure(std::string text) { return Result(0, std::move(text)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only for a success. (Asked of a failure anyway, a build without assertions throws
    // std::bad_optional_access rather than hand out what is not there.)
    const T& value() const& {
        assert(ok());
        return value_.value();
    }
    T& value() & {
        assert(ok());
        return value_.value();
    }
    T&& value() && {
        assert(ok());
        return std::move(value_).value();
    }

private:
    Result(int code, std::string text) : FailureText(code, std::move(text)) {}
    std::optional<T> value_;
};

template <>
class Result<void> : public result_detail::FailureText {
public:
    Result() = default;

    static Result success() {
        Result result;
        result.ok_ = true;
        return result;
    }
    static Result failure(int code, std::string text = {}) { return Result(code, std::move(text)); }
    static Result failure(std::string text) { return Result(0, std::move(text)); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok(); }

private:
    Result(int code, std::string text) : FailureText(code, std::move(text)) {}
    bool ok_ = false;
};

// A failure of one kind of result passed on as a failure of another, code and text kept.
template <class T, class U>
Result<T> FailureOf(const Result<U>& failed) {
    assert(!failed.ok());
    return Result<T>::failure(failed.code(), failed.error());
}

}  // namespace plandrel
