// Extracting as a person sees it: the progress of each file (drawn at a steady
// pace, as Add's), the folder shown afterwards when asked, and the password of
// encrypted entries asked once per archive, again after a wrong one.
#include "support/by_name.h"
#include "zip_page_fixture.h"

#include "zipmanager/ui/add_form.h"
#include "zipmanager/ui/extract_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <fstream>

namespace {

using orvtest::byName;
namespace fs = std::filesystem;
using orvtest::ZipManagerPageTest;

class ZipExtractRunTest : public ZipManagerPageTest {
protected:
    zipmanager::ui::TExtract_f* dialogFor(const fs::path& out) {
        auto* dialog = page->extractDialog();
        byName<QComboBox>(dialog, "jvcbExtractDir")->setEditText(QString::fromStdString(out.string()));
        return dialog;
    }
};

TEST_F(ZipExtractRunTest, ShowsEachFileAndTheTargetFolderOnlyWhenAsked) {
    ASSERT_TRUE(page->openArchive(tree() + "/one.zip"));
    auto* dialog = dialogFor(sandbox.work() / "quiet");
    EXPECT_FALSE(byName<QCheckBox>(dialog, "cbShowFolder")->isChecked());
    EXPECT_EQ(byName<QLabel>(dialog, "lblDone")->text(), "0");
    dialog->btnExtractClick();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(byName<QLabel>(dialog, "lblTotal")->text(), "'2'");
    EXPECT_EQ(byName<QLabel>(dialog, "lblDone")->text(), "'2'");
    EXPECT_TRUE(byName<QLabel>(dialog, "lblFileName")->text().startsWith("Extracting..."))
        << byName<QLabel>(dialog, "lblFileName")->text().toStdString();
    EXPECT_TRUE(byName<QLabel>(dialog, "lblFileSize")->text().startsWith("Size of file..."));
    EXPECT_EQ(byName<QLabel>(dialog, "lblPercent2")->text(), "100%");

    fs::path out = sandbox.work() / "shown";
    dialog = dialogFor(out);
    EXPECT_EQ(byName<QLabel>(dialog, "lblFileName")->text(), ""); // a new run starts clean
    byName<QCheckBox>(dialog, "cbShowFolder")->setChecked(true);
    dialog->btnExtractClick();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].toLocalFile().toStdString(), out.string());
}

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Painting the progress per entry made the window's extract of many small files
// many times slower than the engine's: the progress is drawn at a steady pace,
// however many entries go by, and ends on the last one.
TEST_F(ZipExtractRunTest, ProgressIsDrawnAtASteadyPaceNotPerEntry) {
    const int entries = 1500;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < entries; ++i)
        files.push_back({"many/f" + std::to_string(i) + ".txt", "x"});
    makeZip("many.zip", files, 0);
    ASSERT_TRUE(page->openArchive(QString::fromStdString((sandbox.work() / "many.zip").string())));
    auto* dialog = dialogFor(sandbox.work() / "many-out");
    dialog->show();
    PaintCounter counter;
    for (QWidget* w : std::initializer_list<QWidget*>{byName<QProgressBar>(dialog, "pb1"),
                                                      byName<QProgressBar>(dialog, "pb2"),
                                                      byName<QLabel>(dialog, "lblFileName")})
        w->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    dialog->btnExtractClick();
    const qint64 ms = clock.elapsed();
    // Three widgets, at most one drawing each per 40 ms, and a few for showing and ending.
    EXPECT_LE(counter.paints, 3 * (ms / 40 + 4)) << entries << " entries in " << ms << " ms";
    EXPECT_EQ(byName<QLabel>(dialog, "lblDone")->text(), QString("'%1'").arg(entries));
    EXPECT_EQ(byName<QLabel>(dialog, "lblPercent2")->text(), "100%");
    EXPECT_EQ(byName<QProgressBar>(dialog, "pb2")->value(), 100);
    EXPECT_TRUE(fs::exists(sandbox.work() / "many-out/many/f1499.txt"));
}

// Adding many small files drew both bars per file the same way.
TEST_F(ZipExtractRunTest, AddDrawsItsBarsAtASteadyPaceNotPerFile) {
    const int files = 1500;
    for (int i = 0; i < files; ++i)
        sandbox.writeFile("new/f" + std::to_string(i) + ".txt", "x");
    ASSERT_TRUE(page->openArchive(tree() + "/one.zip"));
    PaintCounter counter;
    qint64 ms = -1;
    QTimer::singleShot(0, page, [&] {
        zipmanager::ui::TAddForm* form = page->addForm();
        ASSERT_TRUE(form->isVisible());
        form->setFolder(QString::fromStdString((sandbox.work() / "new").string()));
        form->selectAllFiles();
        form->btnAddFilesClick();
        for (QWidget* w : std::initializer_list<QWidget*>{byName<QProgressBar>(form, "pB1"),
                                                          byName<QProgressBar>(form, "PB2")})
            w->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        byName<QPushButton>(form, "btnStart")->click();
        ms = clock.elapsed();
        if (form->isVisible()) form->reject();
    });
    page->Addfiles1Click();
    ASSERT_GE(ms, 0);
    EXPECT_LE(counter.paints, 2 * (ms / 40 + 4)) << files << " files in " << ms << " ms";
    zip::ZipMaster reader;
    ASSERT_FALSE(reader.setZipFileName((tree() + "/one.zip").toStdString()));
    EXPECT_EQ(reader.count(), 2 + files);
}

// Writes an archive of two encrypted entries with the password "secret".
class SecretWriter : public zip::ZipObserver {
public:
    std::optional<std::string> password(zip::PasswordPurpose, const std::string&, int) override {
        return "secret";
    }
};

TEST_F(ZipExtractRunTest, EncryptedEntriesAskForThePasswordOnceAndAgainAfterAWrongOne) {
    fs::path archive = sandbox.work() / "locked.zip";
    {
        zip::ZipMaster z;
        SecretWriter writer;
        z.setObserver(&writer);
        z.setZipFileName(archive.string());
        z.rootDir = (sandbox.work() / "plain").string();
        z.addOptions = zip::AddDirNames | zip::AddEncrypt;
        z.fSpecArgs = {sandbox.writeFile("plain/one.txt", "first").string(),
                       sandbox.writeFile("plain/two.txt", "second").string()};
        ASSERT_FALSE(z.Add());
    }
    struct Case {
        const char* name;
        QStringList answers; // "" cancels
        int asked;
        bool extracted;
        const char* outcome;
    } cases[] = {
        {"right", {"secret"}, 1, true, "2 extracted, 0 kept, 0 skipped or failed"},
        {"wrong then right", {"guess", "secret"}, 2, true, "2 extracted, 0 kept, 0 skipped or failed"},
        {"cancelled", {""}, 1, false, "0 extracted, 0 kept, 2 skipped or failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another archive in between: a password is never carried over to the next one.
        ASSERT_TRUE(page->openArchive(tree() + "/one.zip"));
        ASSERT_TRUE(page->openArchive(QString::fromStdString(archive.string())));
        for (const QString& a : c.answers)
            a.isEmpty() ? dialogs->answerCancel() : dialogs->answerPath(a);
        fs::path out = sandbox.work() / c.name;
        auto* dialog = dialogFor(out);
        const std::size_t before = dialogs->calls().size();
        dialog->btnExtractClick();
        QStringList labels;
        for (std::size_t i = before; i < dialogs->calls().size(); ++i)
            // Hidden as it is typed, never the plain text prompt.
            if (dialogs->calls()[i].kind == "askPassword") labels << dialogs->calls()[i].text;
        ASSERT_EQ(labels.size(), c.asked) << labels.join(" | ").toStdString();
        if (c.asked > 1) {
            EXPECT_TRUE(labels[1].startsWith("Wrong password.")) << labels[1].toStdString();
        }
        EXPECT_EQ(fs::exists(out / "two.txt"), c.extracted);
        if (c.extracted) {
            EXPECT_EQ(readText(out / "two.txt"), "second");
        }
        EXPECT_TRUE(dialog->outcome().startsWith(c.outcome)) << dialog->outcome().toStdString();
    }
}

} // namespace
