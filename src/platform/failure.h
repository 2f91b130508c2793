#pragma once
// The one error type of the engines: a code the caller can test and a message a
// person can read (it names the file concerned). A failure about one item of
// many (a file to delete, to move) also carries that item's path exactly as the
// caller gave it. Result<T> carries either a value or a Failure. A failure the
// user is not shown still goes to the debug log (debugLog), never nowhere.
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace platform {

struct Failure {
    std::error_code code; // errc / system codes; a default (0) code with a message is a plain failure
    std::string message;  // readable; never holds a password
    std::string path; // the item it is about, for per-item failures (else empty); message may leave it out

    Failure() = default;
    Failure(std::error_code c, std::string m) : code(c), message(std::move(m)) {}
    Failure(std::error_code c, std::string m, std::string p)
        : code(c), message(std::move(m)), path(std::move(p)) {}
    // From errno right after a failed system call.
    static Failure fromErrno(std::string message, int error = errno) {
        return {std::error_code(error, std::generic_category()), std::move(message)};
    }
    static Failure of(std::errc code, std::string message) {
        return {std::make_error_code(code), std::move(message)};
    }
    // "message: code's text", or the message alone when there is no code.
    std::string text() const { return code ? message + ": " + code.message() : message; }
};

// Either a T or a Failure. Test with ok() or `if (result)`, then read value()
// or failure(); reading the wrong one is a programming error (std::get throws).
template <class T> class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Failure failure) : v_(std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T valueOr(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }
    const Failure& failure() const { return std::get<1>(v_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, Failure> v_;
};

// Success or a Failure, for work that returns nothing.
template <> class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Failure& failure() const { return failure_; }

private:
    Failure failure_;
    bool ok_ = true;
};
using Status = Result<void>;

// The debug log: one line per failure the design hides from the user, with the
// time and where it happened. Appends to the file set here (the System data
// folder's dbg.txt in the program); with no file set, lines go to stderr.
// Thread-safe; never throws.
void setDebugLogFile(const std::filesystem::path& file);
std::filesystem::path debugLogFile();
void debugLog(std::string_view where, std::string_view what) noexcept;
inline void debugLog(std::string_view where, const Failure& failure) noexcept {
    debugLog(where, failure.text());
}

} // namespace platform
