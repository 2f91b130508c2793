#pragma once
// The zip component's errors as the suite's one error type: a zip::ErrorCode is a
// std::error_code of its own category, so a Failure made from a zip::Error keeps
// the code (compare failure.code with zip::ErrorCode::Cancelled) and the message.
#include "components/zip/zip_master.h"
#include "platform/failure.h"

#include <string>
#include <system_error>
#include <type_traits>

namespace zip {

const std::error_category& errorCategory();
std::error_code make_error_code(ErrorCode code);
// The error as a Failure; path names the item it is about (the archive, an entry's file).
platform::Failure toFailure(const Error& error, std::string path = {});

} // namespace zip

template <> struct std::is_error_code_enum<zip::ErrorCode> : std::true_type {};
