/*
 * Gives zip::ErrorCode values a std::error_category named "zip", so they become std::error_code
 * values. Through toFailure they also become platform::Failure objects that carry the code, the
 * error's message and a path.
 */
#include "components/zip/zip_failure.h"

namespace zip {

namespace {

// Maps each ErrorCode to fixed text. A value outside the enumerators falls past the switch to a
// numbered message, e.g. 99 gives "zip error 99".
class Category : public std::error_category {
public:
    const char* name() const noexcept override { return "zip"; }
    std::string message(int code) const override {
        switch (static_cast<ErrorCode>(code)) {
        case ErrorCode::None:
            return "success";
        case ErrorCode::Cancelled:
            return "cancelled";
        case ErrorCode::Busy:
            return "another operation of the archive is running";
        case ErrorCode::NoArchive:
            return "no archive named";
        case ErrorCode::NotFound:
            return "not found";
        case ErrorCode::OpenFailed:
            return "could not be opened or read";
        case ErrorCode::WriteFailed:
            return "could not be written";
        case ErrorCode::NotAZip:
            return "not a zip archive";
        case ErrorCode::Damaged:
            return "the archive is damaged";
        case ErrorCode::Unsupported:
            return "not supported";
        case ErrorCode::NeedPassword:
            return "a password is needed";
        case ErrorCode::BadPassword:
            return "wrong password";
        case ErrorCode::BadData:
            return "the data is damaged";
        case ErrorCode::UnsafeName:
            return "an entry would land outside the target folder";
        case ErrorCode::NothingToDo:
            return "nothing to do";
        case ErrorCode::InvalidArgument:
            return "invalid argument";
        case ErrorCode::PartlyFailed:
            return "some entries failed";
        }
        return "zip error " + std::to_string(code);
    }
};

} // namespace

const std::error_category& errorCategory() {
    // A function-local static, so every error_code made here refers to one category object.
    // error_code equality compares categories by address, so a second instance would make equal
    // codes compare unequal.
    static const Category category;
    return category;
}

std::error_code make_error_code(ErrorCode code) {
    return {static_cast<int>(code), errorCategory()};
}

// Only the Error's code and message are carried over; path is moved into the Failure.
platform::Failure toFailure(const Error& error, std::string path) {
    return {make_error_code(error.code), error.message, std::move(path)};
}

} // namespace zip
