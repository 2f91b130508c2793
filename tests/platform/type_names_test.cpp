// Type names by file name: a name without a dot that no glob can match is typed
// without asking the MIME database; the answer must be the database's own.
#include "platform/type_names.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

namespace {

TEST(TypeNames, NamesWithoutADotAreTypedAsTheMimeDatabaseTypesThem) {
    const QMimeDatabase db;
    for (const char* name :
         {"Makefile", "makefile", "GNUmakefile", "README", "readme-first", "ReadMe2", "core", "notes",
          "f_000123", "0A1B2C3D4E5F", "backup~", "file,v", "draft%", "Makefilex"}) {
        QMimeType type = db.mimeTypeForFile(QString::fromUtf8(name), QMimeDatabase::MatchExtension);
        std::string expected =
            type.isValid() && !type.isDefault() ? type.comment().toUtf8().toStdString() : std::string("File");
        EXPECT_EQ(platform::shellTypeName(std::string("/some/folder/") + name), expected) << name;
    }
    EXPECT_NE(platform::shellTypeName("Makefile"), "File") << "the desktop knows Makefiles by name";
    EXPECT_EQ(platform::shellTypeName("f_000123"), "File");
}

} // namespace
