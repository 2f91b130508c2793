// The registry store's text reader takes any bytes; what it wrote must read back the same.
#include "platform/registry_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
// Compares by position only the entries of a that carry text; keys that exist only in b are not
// checked.
bool sameStrings(platform::regfile::Document& a, platform::regfile::Document& b) {
    for (const auto& key : a.keys) {
        auto* other = b.find(key.name);
        if (!other) return false;
        for (std::size_t i = 0; i < key.entries.size(); ++i)
            if (key.entries[i].text &&
                (i >= other->entries.size() || other->entries[i].text != key.entries[i].text))
                return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::regfile::Document;
    Document doc = Document::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    // Reading what doc wrote must give back every string value; any difference aborts so the
    // fuzzer records the input.
    Document again = Document::parse(doc.serialize());
    if (!sameStrings(doc, again)) std::abort();
    return 0;
}
