#pragma once
// A real archive in a test's sandbox holding one small file per stored name
// ("docs/a.txt" keeps its folder); the files' text is "content of NAME".
#include "components/zip/zip_master.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvtest {

inline std::string makeZipOfNames(Sandbox& sandbox, const std::string& relative,
                                  const std::vector<std::string>& names) {
    const std::filesystem::path src = sandbox.work() / "zip-source";
    const std::filesystem::path archive = sandbox.work() / relative;
    std::filesystem::create_directories(archive.parent_path());
    zip::ZipMaster z;
    z.setZipFileName(archive.string());
    z.rootDir = src.string();
    z.addOptions = zip::AddDirNames;
    for (const auto& name : names)
        z.fSpecArgs.push_back(sandbox.writeFile("zip-source/" + name, "content of " + name).string());
    EXPECT_FALSE(z.Add()) << archive;
    std::filesystem::remove_all(src);
    return archive.string();
}

} // namespace orvtest
