// The INI reader takes any bytes; a reparse of its output must read the same values.
#include "platform/ini_document.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = platform::IniDocument::parse(text);
    auto again = platform::IniDocument::parse(doc.serialize());
    for (const auto& section : doc.sections())
        for (const auto& key : doc.keys(section))
            if (doc.value(section, key) != again.value(section, key)) std::abort();
    doc.setValue("General", "k", "v\nx");
    (void)doc.serialize();
    return 0;
}
