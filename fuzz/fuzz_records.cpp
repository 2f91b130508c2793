// The duplicate list records and their companion of long paths come from disk,
// perhaps written on Windows or damaged. Decoding must never crash, and what
// decodes must encode and decode back the same.
#include "duplicates/records.h"
#include "platform/short_string.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace duplicates;
    // First byte: how much of the input is the companion; then the companion; then one record.
    if (size < 1) return 0;
    std::size_t split = std::min<std::size_t>(data[0] * 4u, size - 1);
    std::string_view companionBytes(reinterpret_cast<const char*>(data + 1), split);
    auto companion = platform::LongTexts::parse(companionBytes);
    if (companion && companion->serialize() != companionBytes) std::abort();
    const platform::LongTexts* texts = companion ? &*companion : nullptr;

    unsigned char clone[kCloneRecordSize] = {}, node[kNodeRecordSize] = {};
    std::size_t rest = size - 1 - split;
    std::memcpy(clone, data + 1 + split, std::min(rest, sizeof clone));
    std::memcpy(node, data + 1 + split, std::min(rest, sizeof node));

    if (auto r = decodeCloneRecord(clone, texts)) {
        platform::LongTexts again;
        unsigned char out[kCloneRecordSize];
        if (!encodeCloneRecord(*r, out, &again)) std::abort();
        auto back = decodeCloneRecord(out, &again);
        // Display texts may be cut when they were stored longer than a writer would; paths never.
        if (!back || back->FileName != r->FileName || back->FileSize != r->FileSize) std::abort();
    }
    if (auto n = decodeNodeRecord(node, texts)) {
        platform::LongTexts again;
        unsigned char out[kNodeRecordSize];
        if (!encodeNodeRecord(*n, out, &again)) std::abort();
        auto back = decodeNodeRecord(out, &again);
        if (!back || back->NodeName != n->NodeName || back->NodePath != n->NodePath) std::abort();
    }
    return 0;
}
