// The preview pane beyond text and pictures: PDF documents shown from memory,
// and the types ticked on the Options page deciding what is shown at all.
#include "support/by_name.h"
#include "zip_page_fixture.h"

#include "shell/data_folders.h"
#include "shell/ui/styles.h"
#include "zipmanager/ui/extract_dialog.h"
#include "zipmanager/ui/preview_pane.h"
#include "zipmanager/ui/zip_contents_model.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

namespace {

using orvtest::byName;
namespace fs = std::filesystem;
using orvtest::ZipManagerPageTest;
using zipmanager::ui::ZipContentsModel;

// Builds a PDF in memory by pointing QPdfWriter at a QBuffer over a QByteArray, with "page N"
// drawn on each page, so pdfOfPages(2) gives two pages reading "page 1" and "page 2".
std::string pdfOfPages(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in an inner scope so that both are destroyed, and the PDF is
        // finished, before the bytes are copied out; copying earlier would give an incomplete
        // document.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            // The first page already exists when painting begins, so newPage is called only
            // between pages; calling it for i == 0 would add a blank page.
            if (i > 0) writer.newPage();
            painter.drawText(100, 100, QString("page %1").arg(i + 1));
        }
    }
    return bytes.toStdString();
}

// Adds docs.zip next to the fixture's tree, holding a real two-page PDF, a file that begins like a
// PDF header but has no body, and a short text file. It then opens that archive and turns the
// preview on.
class ZipPreviewTest : public ZipManagerPageTest {
protected:
    void SetUp() override {
        ZipManagerPageTest::SetUp();
        makeZip("docs.zip",
                {{"two.pdf", pdfOfPages(2)}, {"broken.pdf", "%PDF-1.4 nothing more"}, {"n.txt", "words"}});
        // The archive must be open before btnView is checked, so that the preview pane has entries
        // to show.
        ASSERT_TRUE(page->openArchive(QString::fromStdString((sandbox.work() / "docs.zip").string())));
        byName<QPushButton>(page, "btnView")->setChecked(true);
    }
    // Finds the first model row whose column 0 equals name and previews it; FAIL is reached only
    // when no row matches, and it reports the missing name.
    void preview(const QString& name) {
        auto* m = page->contentsModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == name) return page->previewRow(r);
        FAIL() << name.toStdString();
    }
    QString shown() { return pnlPreview()->shownText(); }
    QString archive() const { return QString::fromStdString((sandbox.work() / "docs.zip").string()); }
};

TEST_F(ZipPreviewTest, PdfDocumentsShowFromMemoryAndABrokenOneIsTold) {
    preview("two.pdf");
    // PDF loading can finish after previewRow returns, so the test waits for the status to leave
    // Loading before reading the caption.
    ASSERT_TRUE(waitFor([&] {
        return byName<QPdfDocument>(pnlPreview(), "pdfDocument")->status() != QPdfDocument::Status::Loading;
    }));
    EXPECT_EQ(shown(), "PDF, 2 pages");
    preview("broken.pdf");
    // The wait's result is not asserted; the expectation on the shown text below decides the
    // outcome either way.
    waitFor([&] {
        return byName<QPdfDocument>(pnlPreview(), "pdfDocument")->status() == QPdfDocument::Status::Error;
    });
    EXPECT_TRUE(shown().startsWith("broken.pdf cannot be shown")) << shown().toStdString();
    // The Temp data folder staying empty shows that the PDFs were loaded without writing a
    // temporary file.
    EXPECT_TRUE(fs::is_empty(shell::dataFolder(shell::DataFolder::Temp)));

    // A document nobody here wrote, when the system has one.
    std::string bytes;
    std::error_code error;
    // Walks /usr/share/doc with the error_code overloads, so unreadable folders end or skip the
    // walk instead of throwing. It stops at the first regular .pdf under 8u << 20 = 8,388,608
    // bytes; an empty file leaves bytes empty and the walk goes on.
    for (fs::recursive_directory_iterator it("/usr/share/doc", error), end; it != end && bytes.empty();
         it.increment(error))
        if (it->path().extension() == ".pdf" && it->is_regular_file(error) &&
            it->file_size(error) < (8u << 20))
            bytes = readText(it->path());
    if (bytes.empty()) GTEST_SKIP() << "no PDF under /usr/share/doc on this system";
    makeZip("system.zip", {{"manual.pdf", bytes}});
    ASSERT_TRUE(page->openArchive(QString::fromStdString((sandbox.work() / "system.zip").string())));
    preview("manual.pdf");
    ASSERT_TRUE(waitFor([&] {
        return byName<QPdfDocument>(pnlPreview(), "pdfDocument")->status() != QPdfDocument::Status::Loading;
    }));
    // A real-world document must reach Ready, not Error, and have more than one page.
    EXPECT_EQ(byName<QPdfDocument>(pnlPreview(), "pdfDocument")->status(), QPdfDocument::Status::Ready);
    EXPECT_GT(byName<QPdfDocument>(pnlPreview(), "pdfDocument")->pageCount(), 1);
}

TEST_F(ZipPreviewTest, OnlyTheTypesTickedOnTheOptionsPageAreShown) {
    // tick expects exactly one item in the Options page's jvExtPreview list whose text equals the
    // type, and sets its check box.
    auto tick = [&](const QString& type, bool on) {
        auto found = byName<QListWidget>(Main_f, "jvExtPreview")->findItems(type, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found[0]->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    // The cases run in order and each leaves its tick in place. .TXT is ticked and then unticked,
    // and .PDF is then tested with .TXT still off. The caption reads "Preview: entry in archive"
    // only when the entry was shown, and plain "Preview" otherwise.
    struct Case {
        const char* type;
        bool ticked;
        const char* entry;
        QString expected;
        QString caption; // the preview tab's
    } cases[] = {
        {".TXT", true, "n.txt", "words", "Preview: n.txt in " + archive()},
        {".TXT", false, "n.txt", "n.txt is not a type the preview shows.", "Preview"},
        {".PDF", false, "two.pdf", "two.pdf is not a type the preview shows.", "Preview"},
    };
    EXPECT_TRUE(byName<QTabWidget>(page, "pgPreview")->isVisible());
    for (const Case& c : cases) {
        tick(c.type, c.ticked);
        preview(c.entry);
        EXPECT_EQ(shown(), c.expected) << c.type << (c.ticked ? " ticked" : " not ticked");
        EXPECT_EQ(byName<QTabWidget>(page, "pgPreview")->tabText(0), c.caption)
            << c.type << (c.ticked ? " ticked" : " not ticked");
    }
    // Unchecking btnView hides the preview tabs altogether.
    byName<QPushButton>(page, "btnView")->setChecked(false);
    EXPECT_FALSE(byName<QTabWidget>(page, "pgPreview")->isVisible());
}

// The grid's menu reaches View, Test and Extract for the archive shown.
TEST_F(ZipPreviewTest, TheGridMenuViewsTestsAndExtracts) {
    // Opens the grid's menu, reads its items ("text", or "(text)" when disabled) and runs pick.
    auto gridMenu = [&](const QString& pick) {
        // The context menu blocks while it is open, so a 50 ms timer inspects it from inside its
        // own event loop. The timer records each item, closes the menu, and only then triggers the
        // pick. seen is filled before the emit below returns; with no popup, it stays empty.
        QStringList seen;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                seen << (a->isEnabled() ? a->text() : "(" + a->text() + ")");
                if (a->text() == pick) chosen = a;
            }
            menu->close();
            if (chosen) chosen->trigger();
        });
        emit contentsGrid()->customContextMenuRequested(QPoint(5, 5));
        return seen;
    };
    // The preview is switched off first, so that the menu's View item is what turns it back on.
    byName<QPushButton>(page, "btnView")->setChecked(false);
    auto* m = page->contentsModel();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == "n.txt") contentsGrid()->setCurrentIndex(m->index(r, 0));
    const QStringList items = gridMenu("View");
    EXPECT_EQ(items.mid(0, 3), (QStringList{"View", "Test zip file", "Extract..."}));
    EXPECT_TRUE(byName<QPushButton>(page, "btnView")->isChecked());
    EXPECT_EQ(shown(), "words");

    gridMenu("Test zip file");
    // docs.zip holds three entries, so the test report counts 3 files.
    EXPECT_TRUE(dialogs->lastText().startsWith("All 3 files tested OK")) << dialogs->lastText().toStdString();

    // The Extract dialog runs its own loop. This 300 ms timer, set before the menu's 50 ms one,
    // fires inside that loop after the menu has triggered Extract; it records that the dialog is
    // visible and then rejects it.
    bool extractShown = false;
    QTimer::singleShot(300, [&] {
        if (auto* dialog = Main_f->findChild<zipmanager::ui::TExtract_f*>()) {
            extractShown = dialog->isVisible();
            dialog->reject();
        }
    });
    gridMenu("Extract...");
    EXPECT_TRUE(extractShown);

    // Without an archive the three are off.
    page->zipArchive().setZipFileName({});
    page->showCurrentArchive();
    EXPECT_EQ(gridMenu({}).mid(0, 3), (QStringList{"(View)", "(Test zip file)", "(Extract...)"}));
}

// After a change the grid's columns fit the names it shows now.
TEST_F(ZipPreviewTest, ColumnsAreFittedAgainAfterAChange) {
    const int before = contentsGrid()->columnWidth(0);
    sandbox.writeFile("long/" + std::string(120, 'n') + ".txt", "x");
    // Adds the 120-character name to the archive already open (docs.zip); Add returning zero is
    // success, as in makeZip.
    page->zipArchive().fSpecArgs = {(sandbox.work() / "long" / (std::string(120, 'n') + ".txt")).string()};
    ASSERT_FALSE(page->zipArchive().Add());
    // archiveChanged is what refits the columns: the name column must grow by more than 200
    // pixels.
    page->archiveChanged();
    EXPECT_GT(contentsGrid()->columnWidth(0), before + 200);
}

// An entry shown stays only while its archive is the one shown, unchanged.
TEST_F(ZipPreviewTest, PreviewIsClearedWhenTheArchiveChangesOrAnotherOpens) {
    preview("n.txt");
    ASSERT_EQ(shown(), "words");
    // Deletes n.txt from the open archive. The following archiveChanged must clear both the
    // preview text and the tab caption.
    page->zipArchive().fSpecArgs = {"n.txt"};
    ASSERT_FALSE(page->zipArchive().Delete());
    page->archiveChanged();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(byName<QTabWidget>(page, "pgPreview")->tabText(0), "Preview");

    // broken.pdf leaves a non-empty error text, so the test can then see that opening another
    // archive clears it.
    preview("broken.pdf");
    ASSERT_NE(shown(), "");
    makeZip("other.zip", {{"x.txt", "x"}});
    ASSERT_TRUE(page->openArchive(QString::fromStdString((sandbox.work() / "other.zip").string())));
    EXPECT_EQ(shown(), "");
}

} // namespace

namespace {

// Browse mode inside an archive with a PDF in the preview, in each style, when ORV_SCREENSHOT_DIR is set.
TEST_F(ZipPreviewTest, Screenshot) {
    QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set ORV_SCREENSHOT_DIR to write screenshots";
    QDir().mkpath(dir);
    // Sets the screenshot size and analyzes the fixture's tree before switching to the archive
    // view.
    showCatalogueTree();
    byName<QPushButton>(page, "btnFlat")->setChecked(false);
    ASSERT_TRUE(page->openArchive(QString::fromStdString((sandbox.work() / "docs.zip").string())));
    preview("two.pdf");
    // Waits for the PDF to render; a timeout still leaves a screenshot, just without the document.
    waitFor([&] {
        return byName<QPdfDocument>(pnlPreview(), "pdfDocument")->status() == QPdfDocument::Status::Ready;
    });
    // Writes one image per style, named after the last space-separated word of the style name in
    // lower case; pump gives the restyled window time to repaint.
    for (const QString& style : ui::styleNames()) {
        ui::applyStyle(style);
        pump(200);
        ASSERT_TRUE(
            Main_f->grab().save(dir + "/zip-browse-pdf-" + style.section(' ', -1).toLower() + ".png"));
    }
    // The first style is restored before the dialog shot, so that image does not depend on the
    // loop's last style.
    ui::applyStyle(ui::styleNames().first());
    auto* extract = page->extractDialog();
    byName<QComboBox>(extract, "jvcbExtractDir")
        ->setEditText(QString::fromStdString((sandbox.work() / "out").string()));
    // Extraction is started before the dialog is shown, so the grab captures it while in progress.
    extract->btnExtractClick();
    extract->show();
    pump(100);
    EXPECT_TRUE(extract->grab().save(dir + "/zip-extract-progress.png"));
    extract->hide();
    ASSERT_TRUE(page->browseTo(zipmanager::BrowseLocation::computer()));
    pump(100);
    ASSERT_TRUE(Main_f->grab().save(dir + "/zip-browse-computer.png"));
}

} // namespace
