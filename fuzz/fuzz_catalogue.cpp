// Archive lists (.zal) come from disk, perhaps written on Windows or damaged.
// Reading must never crash, and every record read must write and read back the same.
#include "zipmanager/catalogue.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zipmanager;
    // Whole records are read whatever follows them; a damaged end is only counted.
    const CatalogueFile list = parseCatalogue(std::string_view(reinterpret_cast<const char*>(data), size));
    WriteOutcome outcome;
    const std::string bytes = encodeCatalogue(list.records, {}, outcome);
    if (!outcome.leftOut.empty()) std::abort(); // a path that was read can be stored again
    const CatalogueFile again = parseCatalogue(bytes);
    if (again.records.size() != list.records.size() || again.unreadable != 0 || again.damagedTail != 0)
        std::abort();
    for (std::size_t i = 0; i < again.records.size(); ++i)
        if (again.records[i].Name != list.records[i].Name) std::abort();
    return 0;
}
