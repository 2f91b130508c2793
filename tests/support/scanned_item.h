#pragma once
// The record a scan makes of an item below a scanned folder, for the item action
// tests: a failure to record fails the calling test.
#include "platform/item_action.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace orvtest {

inline platform::ItemIdentity scannedItem(const std::string& root, const std::string& path) {
    auto recorded = platform::recordRoot(root, false);
    EXPECT_TRUE(recorded) << recorded.failure().message;
    auto item = platform::recordItem(std::make_shared<const platform::ScanRoot>(*recorded), path);
    EXPECT_TRUE(item) << item.failure().message;
    return *item;
}

} // namespace orvtest
