// The main window as a person uses it: pages, side panel, menu, embedded tools,
// styles, settings and closing.
#include "main_window_fixture.h"

#include "shell/data_folders.h"
#include "shell/stored_settings.h"
#include "shell/ui/embedded_form_page.h"
#include "shell/ui/styles.h"
#include "shell/ui/tool_page.h"
#include "shell/ui/widgets.h"
#include "shell/ui/work_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {
using orvtest::byName;
using orvtest::MainWindowTest;

// Sends a left press and then a release at the widget's centre straight to the widget through
// sendEvent, so it reacts before the call returns. The release event carries no held buttons, as a
// real release does.
void click(QWidget* w) {
    QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// What a user sees as the current page: its title and which button is down.
int shownPage(TMain_f* w) {
    // Only pgMain's current index is read here. The tests check the title and the checked button
    // separately.
    return byName<QTabWidget>(w, "pgMain")->currentIndex();
}

// The menu's items that open a page, in menu order.
QList<QAction*> popupPageItems(TMain_f* w) {
    // Items are picked by caption, not by position, so separators and other items do not shift
    // them. The result follows the menu's order, not the order of this list.
    const QStringList captions{"Cleaner and Optimizer", "Zip file Manager", "Duplicate files finder",
                               "Startup Manager",       "File Shredder",    "Settings"};
    QList<QAction*> items;
    for (QAction* a : byName<QMenu>(w, "PopupMenu1")->actions())
        if (captions.contains(a->text())) items << a;
    // Records a failure without stopping the test when a caption is missing from the menu or
    // appears more than once.
    EXPECT_EQ(items.size(), captions.size());
    return items;
}

// Setting the index alone does not emit activated, which Qt emits only for a user's choice. The
// signal is therefore emitted by hand to reach the window's handler.
void chooseStyle(TMain_f* w, int index) {
    byName<QComboBox>(w, "cbxVCLStyles")->setCurrentIndex(index);
    emit byName<QComboBox>(w, "cbxVCLStyles")->activated(index);
}

TEST_F(MainWindowTest, EightPagesWithTheirTitlesAndButtonsInOrderStartingOnJunkfiles) {
    TMain_f* w = start();
    EXPECT_EQ(w->windowTitle(), "Verlane for Windows 10 -Brastel Technologies Inc.");
    EXPECT_EQ(shownPage(w), TMain_f::Junkfiles);
    EXPECT_EQ(byName<QLabel>(w, "lblTitle")->text(), "Cleaner and optimizer");
    // The page tabs stay hidden, so pages change only through the category buttons and the menu.
    EXPECT_FALSE(byName<QTabWidget>(w, "pgMain")->tabBar()->isVisible());

    QStringList order;
    // The order is read from the layout, which is the order on screen, not from the object names.
    QLayout* buttons = byName<QWidget>(w, "btnCategories")->layout();
    for (int i = 0; i < buttons->count(); ++i)
        order << static_cast<QToolButton*>(buttons->itemAt(i)->widget())->text();
    EXPECT_EQ(order, QStringList({"Cleaner and Optimizer", "Zip file Manager", "Duplicate files Manager",
                                  "Startup Manager", "File Shredder", "Find Files", "Settings", "About"}));

    // This list is indexed by page number, and that order differs from the button order on screen:
    // page 0 is About, while the first button on screen is Cleaner and Optimizer.
    const char* titles[] = {"About ORV",
                            "File shedder",
                            "Zip file manager",
                            "Settings",
                            "Duplicate files manager",
                            "Cleaner and optimizer",
                            "Startup manager",
                            "Search for files"};
    ASSERT_EQ(byName<QTabWidget>(w, "pgMain")->count(), 8);
    for (int page = 0; page < TMain_f::PageCount; ++page) {
        // btnCategoryN is the button for page N, wherever it sits in the layout.
        click(byName<QToolButton>(w, QString("btnCategory%1").arg(page)));
        EXPECT_EQ(shownPage(w), page);
        EXPECT_EQ(byName<QLabel>(w, "lblTitle")->text(), titles[page]);
        EXPECT_TRUE(byName<QToolButton>(w, QString("btnCategory%1").arg(page))->isChecked());
        // The side panel shows the archive places on the Zip Manager page only (no duplicate list yet).
        EXPECT_EQ(byName<QStackedWidget>(w, "pnlHidden")->isVisible(), page == TMain_f::ZipManager) << page;
    }
    // A tag with no page of its own falls back to a general title.
    EXPECT_EQ(TMain_f::titleForTag(42), "Verlane for Windows");
}

TEST_F(MainWindowTest, PageItemsOfTheMenuWorkOnlyWhileTheSplitViewIsClosed) {
    TMain_f* w = start();
    auto pageItemsEnabled = [w] {
        int n = 0;
        for (QAction* a : popupPageItems(w))
            n += a->isEnabled();
        return n;
    };
    // The window starts with the split view open, and while it is open every page item in the menu
    // is disabled.
    ASSERT_TRUE(w->splitViewOpen());
    EXPECT_EQ(pageItemsEnabled(), 0);
    EXPECT_FALSE(byName<ui::ClickLabel>(w, "lblPanel8")->text().isEmpty());

    // Clicking Image1 toggles the split view, and here it closes it.
    click(byName<ui::ClickLabel>(w, "Image1"));
    EXPECT_FALSE(w->splitViewOpen());
    EXPECT_EQ(pageItemsEnabled(), 6);
    // Closing with the default Compact style leaves the side frame svMain visible.
    EXPECT_TRUE(byName<QAction>(w, "Compact1")->isChecked()); // close style compact: icons stay visible
    EXPECT_TRUE(byName<QFrame>(w, "svMain")->isVisible());
    EXPECT_TRUE(byName<ui::ClickLabel>(w, "lblPanel8")->text().isEmpty());
    // Index 1 depends on the menu order that popupPageItems keeps.
    popupPageItems(w).at(1)->trigger(); // "Zip file Manager"
    EXPECT_EQ(shownPage(w), TMain_f::ZipManager);
    // The places panel stays hidden on the Zip Manager page while the split view is closed.
    EXPECT_FALSE(byName<QStackedWidget>(w, "pnlHidden")->isVisible());

    // Collapseonly1 and Compact1 exclude each other: checking one unchecks the other, and
    // collapse-only hides svMain.
    byName<QAction>(w, "Collapseonly1")->trigger();
    EXPECT_FALSE(byName<QFrame>(w, "svMain")->isVisible());
    EXPECT_TRUE(byName<QAction>(w, "Collapseonly1")->isChecked());
    EXPECT_FALSE(byName<QAction>(w, "Compact1")->isChecked());

    click(byName<ui::ClickLabel>(w, "Image1"));
    EXPECT_TRUE(w->splitViewOpen());
    EXPECT_EQ(pageItemsEnabled(), 0);
    EXPECT_TRUE(
        byName<QStackedWidget>(w, "pnlHidden")->isVisible()); // on the Zip Manager page the places come back

    // Collapse and expand view hides everything but the page, and its second use brings it back.
    byName<QAction>(w, "CollapseandExpand1")->trigger();
    EXPECT_FALSE(byName<QWidget>(w, "pnlTop")->isVisible());
    EXPECT_FALSE(byName<QFrame>(w, "svMain")->isVisible());
    // The action's caption changes to describe what its next use will do.
    EXPECT_EQ(byName<QAction>(w, "CollapseandExpand1")->text(), "&Restore all views");
    // While everything is collapsed, the page items work again, just as when the split view is
    // closed.
    EXPECT_EQ(pageItemsEnabled(), 6);
    byName<QAction>(w, "CollapseandExpand1")->trigger();
    EXPECT_TRUE(byName<QWidget>(w, "pnlTop")->isVisible());
    // Restoring reopens the split view, so the page items are disabled again.
    EXPECT_TRUE(w->splitViewOpen());
    EXPECT_EQ(byName<QAction>(w, "CollapseandExpand1")->text(), "Col&lapse and expand view");
    EXPECT_EQ(pageItemsEnabled(), 0);
}

TEST_F(MainWindowTest, EachToolWindowIsEmbeddedOnceHoweverOftenItsPageIsVisited) {
    // The window lives on the stack and start() is not called, so Main_f stays null and TearDown
    // deletes nothing. Only the three pages registered below embed a tool.
    TMain_f window;
    TMain_f* w = &window;
    int startUpMade = 0, findMade = 0, junkMade = 0;
    // These are top-level windows, so the test can see them become children of their page panels.
    auto* startUp = new QWidget(nullptr, Qt::Window);
    auto* find = new QWidget(nullptr, Qt::Window);
    // Each factory counts its calls with the comma operator and then returns its widget. A count
    // above 1 would mean the page built its tool again.
    w->registerPage(ui::PageId::StartUP,
                    new ui::EmbeddedFormPage(*w, "pnlStartForm", [&] { return ++startUpMade, startUp; }));
    w->registerPage(ui::PageId::FindFiles,
                    new ui::EmbeddedFormPage(*w, "pnlFindFiles", [&] { return ++findMade, find; }));
    w->registerPage(ui::PageId::Junkfiles,
                    new ui::EmbeddedFormPage(*w, "pnlContainer", [&] { return ++junkMade, new QWidget; }));
    w->show();
    // Three rounds through the pages, with About between them, so each embedding page is left and
    // entered again.
    for (int round = 0; round < 3; ++round)
        for (int page : {TMain_f::StartUP, TMain_f::FindFiles, TMain_f::Junkfiles, TMain_f::About})
            w->showPage(ui::PageId(page));
    EXPECT_EQ(startUpMade, 1);
    EXPECT_EQ(findMade, 1);
    EXPECT_EQ(junkMade, 1);
    for (const char* name : {"pnlStartForm", "pnlFindFiles", "pnlContainer"}) {
        auto* panel = w->findChild<QWidget*>(name);
        ASSERT_TRUE(panel) << name;
        // Exactly one direct child per panel shows that the tool was neither embedded twice nor
        // duplicated.
        EXPECT_EQ(panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
    }
    EXPECT_EQ(startUp->parentWidget(), w->findChild<QWidget*>("pnlStartForm"));
    // Moving the tool into the panel removes its window flag.
    EXPECT_FALSE(startUp->isWindow()); // borderless inside its page
    w->showPage(ui::PageId(TMain_f::StartUP));
    EXPECT_TRUE(startUp->isVisible());
}

TEST_F(MainWindowTest, ChoosingAStyleAppliesItAfterTheTimerAndAQuickSecondChoiceCancels) {
    TMain_f* w = start();
    w->showPage(ui::PageId(TMain_f::Options));
    chooseStyle(w, 2);
    // The style is not applied at once. A timer with a one-second interval holds the change.
    EXPECT_TRUE(byName<QTimer>(w, "Timer1")->isActive());
    EXPECT_EQ(byName<QTimer>(w, "Timer1")->interval(), 1000);
    chooseStyle(w, 1); // within the interval: the pending change is dropped
    EXPECT_FALSE(byName<QTimer>(w, "Timer1")->isActive());
    // Waiting past the interval shows that nothing fires late: the style stays System and the page
    // does not change.
    pump(1300);
    EXPECT_EQ(ui::currentStyleName(), "System");
    EXPECT_EQ(shownPage(w), TMain_f::Options);

    chooseStyle(w, 2);
    ASSERT_TRUE(waitFor([] { return ui::currentStyleName() == "Verlane Dark"; }));
    // Unlike a cancelled choice, an applied style switches back to the Junkfiles page.
    EXPECT_EQ(shownPage(w), TMain_f::Junkfiles);
    // Qt's lightness runs from 0 to 255, and a value below 100 counts as dark.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100); // dark
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    // The busy window is not left showing after the style change.
    EXPECT_FALSE(Work_f->isVisible());

    chooseStyle(w, 0); // the system look
    ASSERT_TRUE(waitFor([] { return ui::currentStyleName() == "System"; }));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 100);
}

TEST_F(MainWindowTest, AStoredStyleIsAppliedAtStartAndSettingsSurviveARestart) {
    {
        TMain_f* w = start();
        EXPECT_FALSE(byName<QTimer>(w, "Timer1")->isActive()); // no stored style: Junkfiles at once
        EXPECT_EQ(shownPage(w), TMain_f::Junkfiles);
        // Defaults of a first start.
        EXPECT_EQ(byName<QComboBox>(w, "cbxVCLStyles")->currentText(),
                  "System"); // the style in effect, never a blank box
        // By default the first colour box holds the scroll bar colour and the second holds white.
        EXPECT_EQ(byName<ui::ColorBox>(w, "cbColor1")->selectedColor(), ui::scrollBarColor());
        EXPECT_EQ(byName<ui::ColorBox>(w, "cbColor2")->selectedColor(), QColor(Qt::white));
        EXPECT_EQ(byName<ui::RadioGroup>(w, "rgHighlight")->itemIndex(), 0);
        EXPECT_EQ(byName<ui::RadioGroup>(w, "rgPlaceGroup")->itemIndex(), 1);
        EXPECT_TRUE(byName<QCheckBox>(w, "cbSaveDuplicates")->isChecked());
        EXPECT_TRUE(byName<QCheckBox>(w, "cbLoadLists")->isChecked());
        EXPECT_TRUE(byName<QCheckBox>(w, "cbResearch")->isChecked());
        // cbResearch is checked by default but hidden from view.
        EXPECT_FALSE(byName<QCheckBox>(w, "cbResearch")->isVisible());
        EXPECT_EQ(byName<QSpinBox>(w, "spMaxDisk")->value(), 500);
        EXPECT_FALSE(byName<QCheckBox>(w, "cbDays")->isChecked());
        EXPECT_EQ(byName<QSpinBox>(w, "spBackUpLife")->value(), 30);
        EXPECT_TRUE(byName<QCheckBox>(w, "cbDeleteBackup")->isChecked());
        EXPECT_EQ(byName<QListWidget>(w, "jvExtPreview")->count(), 14);

        // Setting index 1 without emitting activated applies nothing now. The choice is still
        // stored at close and applied at the next start.
        byName<QComboBox>(w, "cbxVCLStyles")->setCurrentIndex(1);
        byName<QCheckBox>(w, "cbDays")->setChecked(true);
        byName<QSpinBox>(w, "spMaxDisk")->setValue(800);
        byName<QCheckBox>(w, "cbDeleteBackup")->setChecked(false);
        // After the restart this box is back at the scroll bar colour.
        byName<ui::ColorBox>(w, "cbColor1")->setCurrentIndex(5); // not stored
        // Closing stores the settings. destroyWindows then frees the windows, so that start()
        // builds fresh ones that read the settings back.
        w->close();
        destroyWindows();
    }
    // The second start uses the same sandbox and stored settings, and only the windows are new.
    TMain_f* w = start();
    EXPECT_TRUE(byName<QCheckBox>(w, "cbDays")->isChecked());
    EXPECT_EQ(byName<QSpinBox>(w, "spMaxDisk")->value(), 800);
    EXPECT_FALSE(byName<QCheckBox>(w, "cbDeleteBackup")->isChecked());
    EXPECT_EQ(byName<ui::ColorBox>(w, "cbColor1")->selectedColor(), ui::scrollBarColor());
    EXPECT_EQ(byName<QComboBox>(w, "cbxVCLStyles")->currentIndex(), 1);
    // Tools read the same choices as values through the host.
    const ui::Options& options = w->options();
    EXPECT_TRUE(options.keepBackupDays());
    EXPECT_EQ(options.maxDiskMb(), 800);
    EXPECT_FALSE(options.deleteBackup());
    byName<QSpinBox>(w, "spBackUpLife")->setValue(7);
    EXPECT_EQ(options.backupLifeDays(), 7);
    EXPECT_TRUE(byName<QTimer>(w, "Timer1")->isActive()); // the stored style waits for the timer
    ASSERT_TRUE(waitFor([] { return ui::currentStyleName() == "Verlane Light"; }));
    EXPECT_EQ(shownPage(w), TMain_f::Junkfiles);
    // The application-wide style is put back so the next test starts from the system look.
    ui::applyStyle("System");
}

TEST_F(MainWindowTest, ClosingWithTheTempFolderMissingCreatesItAndRunsEveryStep) {
    TMain_f* w = start();
    // The Temp folder is removed before closing so that closing has to create it again.
    std::filesystem::path temp = sandbox.dataRoot() / "ORV10" / "Temp";
    std::filesystem::remove_all(temp);
    std::string log;
    // A closing step that throws must not stop the steps after it, and the log shows that lists
    // still ran.
    w->closingSteps().set(shell::ClosingStep::WriteBackArchiveList, [&] {
        log += "archive ";
        throw std::runtime_error("disk full");
    });
    w->closingSteps().set(shell::ClosingStep::SaveDuplicateLists, [&] { log += "lists "; });
    // The expire step must not run while cbDays is unchecked, and the log without "expire"
    // confirms it.
    w->closingSteps().set(shell::ClosingStep::ExpireRescueBackups, [&] { log += "expire "; });
    // With an active archive list set, the write-back step runs.
    w->setActiveArchiveList("Archives.zal");
    byName<QCheckBox>(w, "cbDays")->setChecked(false);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_EQ(log, "archive lists ");
    EXPECT_FALSE(Work_f->isVisible());
    // The configuration file is still written on close, even though a step threw.
    EXPECT_TRUE(std::filesystem::exists(sandbox.dataRoot() / "ORV10" / "System" / "ORV10.cfg"));
}

TEST_F(MainWindowTest, ClosingEmptiesTempAndSkipsTheArchiveWithoutAnActiveList) {
    TMain_f* w = start();
    // A file and nested folders are placed in Temp to check that closing empties it completely but
    // keeps the folder itself.
    std::filesystem::path temp = shell::dataFolder(shell::DataFolder::Temp);
    sandbox.writeFile(temp / "clist.cln", "x");
    std::filesystem::create_directories(temp / "preview" / "sub");
    bool archiveWritten = false;
    // No active archive list is set, so this step is expected to be skipped.
    w->closingSteps().set(shell::ClosingStep::WriteBackArchiveList, [&] { archiveWritten = true; });
    // Unchecking cbSaveDuplicates makes closing skip the duplicate-list step.
    byName<QCheckBox>(w, "cbSaveDuplicates")->setChecked(false);
    bool saved = false;
    w->closingSteps().set(shell::ClosingStep::SaveDuplicateLists, [&] { saved = true; });
    w->close();
    EXPECT_FALSE(archiveWritten);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(MainWindowTest, TheBusyWindowLocksRegisteredControlsAndRestoresExactlyWhatItChanged) {
    TMain_f* w = start();
    // The page lives on the stack, and its buttons, as its children, are freed with it.
    QWidget page;
    auto* analyze = new QPushButton("Analyze", &page);
    auto* alreadyOff = new QPushButton("Open", &page);
    // A control already disabled before busy must stay disabled afterwards, because only what the
    // lock changed is restored.
    alreadyOff->setEnabled(false);
    auto* cancel = new QPushButton("Cancel", &page);
    cancel->setEnabled(false);
    auto* flat = new QToolButton(&page);
    flat->setCheckable(true);
    flat->setChecked(true);
    using Kind = shell::BusyLocks::Kind;
    ui::lockWhileBusy(w->busyLocks(), "analyze", analyze);
    ui::lockWhileBusy(w->busyLocks(), "open", alreadyOff);
    // Kind::Enable works the other way round: the cancel button is enabled while busy and disabled
    // again afterwards.
    ui::lockWhileBusy(w->busyLocks(), "cancel", cancel, Kind::Enable);
    ui::lockWhileBusy(w->busyLocks(), "flat", flat);
    // A second lock on the same button with KeepDownState restores the checked state the button
    // had when busy began.
    ui::lockWhileBusy(w->busyLocks(), "flat.down", flat, Kind::KeepDownState);
    // The status text is set so the test can check that going busy clears it.
    w->setStatusText(0, "Directory: /home");

    Work_f->showWith("Scanning...");
    EXPECT_TRUE(Work_f->isVisible());
    EXPECT_EQ(Work_f->size(), QSize(158, 53));
    EXPECT_TRUE(w->busy());
    EXPECT_TRUE(byName<ui::ActivityIndicator>(w, "iACtive")->animating());
    for (QToolButton* b : byName<QWidget>(w, "btnCategories")->findChildren<QToolButton*>())
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(analyze->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_FALSE(flat->isEnabled());
    EXPECT_TRUE(w->statusText(0).isEmpty());
    EXPECT_TRUE(QApplication::overrideCursor());
    flat->setChecked(false); // the scan switched views meanwhile

    Work_f->close();
    // Closing the busy window resets its caption to the default text for the next use.
    EXPECT_EQ(byName<QLabel>(Work_f, "Label1")->text(), "Working on it...");
    EXPECT_FALSE(w->busy());
    EXPECT_FALSE(byName<ui::ActivityIndicator>(w, "iACtive")->animating());
    for (QToolButton* b : byName<QWidget>(w, "btnCategories")->findChildren<QToolButton*>())
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(analyze->isEnabled());
    EXPECT_FALSE(alreadyOff->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(flat->isEnabled());
    // KeepDownState restores the check the button had before busy, undoing the change made
    // meanwhile.
    EXPECT_TRUE(flat->isChecked());
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(MainWindowTest, HelpWebLinksAndTheInfoBar) {
    TMain_f* w = start();
    w->showPage(ui::PageId(TMain_f::Options));
    // The help button opens a local help page through the recording desktop, so exactly one entry
    // is expected.
    click(byName<QPushButton>(w, "bthHelpOptions"));
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_TRUE(opened()[0].isLocalFile());
    EXPECT_TRUE(opened()[0].toLocalFile().endsWith("help/options.html"));
    EXPECT_TRUE(std::filesystem::exists(opened()[0].toLocalFile().toStdString()));
    // Every help context, including 0, must map to a page that exists among the resources.
    for (int context : {10, 30, 40, 60, 70, 0})
        EXPECT_FALSE(ui::resourceFile("help/" + ui::helpPageFor(context)).isEmpty()) << context;

    w->showPage(ui::PageId(TMain_f::About));
    auto* version = w->findChild<QLabel*>("lblVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->isVisible());
    EXPECT_TRUE(version->text().startsWith("Version 1")) << version->text().toStdString();
    click(byName<ui::ClickLabel>(w, "lblWebLink"));
    // The web link and the info bar label both open the same web address, which makes three
    // entries in all.
    click(byName<ui::ClickLabel>(w, "lblPanel8"));
    ASSERT_EQ(opened().size(), 3u);
    EXPECT_EQ(opened()[1], QUrl(ui::webAddress()));
    EXPECT_EQ(opened()[2], QUrl(ui::webAddress()));

    // A page's own info text and side panel come up with it.
    struct Page : ui::ToolPage {
        using ToolPage::ToolPage;
        QString infoText() const override { return "3 files are marked for deletion. Total size 2 KB"; }
        std::optional<ui::SidePanel> sidePanel() const override { return ui::SidePanel::Filters; }
    };
    // A custom page takes the shredder's place. It supplies its own info text and asks for the
    // Filters side panel.
    w->registerPage(ui::PageId::Shredder, new Page(*w));
    // Hiding the panel first makes the later visibility check depend on openSplitView rather than
    // on earlier state.
    byName<QStackedWidget>(w, "pnlHidden")->hide();
    w->closeSplitView();
    w->showPage(ui::PageId(TMain_f::Shredder));
    EXPECT_EQ(w->infoText(), "3 files are marked for deletion. Total size 2 KB");
    // While the split view is closed, the requested side panel stays hidden until the view opens.
    EXPECT_FALSE(byName<QStackedWidget>(w, "pnlHidden")->isVisible());
    w->openSplitView();
    EXPECT_TRUE(byName<QStackedWidget>(w, "pnlHidden")->isVisible());
    EXPECT_TRUE(byName<QWidget>(w, "pgFilters")->isVisible());
    w->showPage(ui::PageId(TMain_f::About));
    // About has no info text, so leaving the custom page clears the text.
    EXPECT_TRUE(w->infoText().isEmpty());
    EXPECT_EQ(byName<QLabel>(w, "lblWarning")->text(),
              "This duplicate group has all files marked for deletion");
}

TEST_F(MainWindowTest, TheDeepScanListComesFromTheDataFolders) {
    // The data files are installed into the sandbox before the windows read them.
    ui::installDataFiles();
    // The list is filled when the window is created, so the window need not be shown.
    TMain_f* w = start(false);
    auto* list = byName<QListWidget>(w, "jvDeepScanCB");
    ASSERT_GT(list->count(), 5);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->item(i)->text();
        // Every entry starts checked.
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
    }
    QStringList sorted = entries;
    sorted.sort(Qt::CaseInsensitive);
    // The entries are kept in case-insensitive sorted order.
    EXPECT_EQ(entries, sorted);
    EXPECT_TRUE(entries.contains("*.tmp"));
    EXPECT_EQ(w->options().deepScanTypes(), entries);
    list->item(0)->setCheckState(Qt::Unchecked);
    // options() reads the check states live, so unchecking the first entry removes it from
    // deepScanTypes.
    EXPECT_EQ(w->options().deepScanTypes(), entries.mid(1));
    EXPECT_TRUE(std::filesystem::exists(shell::dataFolder(shell::DataFolder::Default) / "Default.asp"));
}

TEST_F(MainWindowTest, TheWarningIconComesFromTheCompanionOrTheBuiltInPicture) {
    QImage builtIn = ui::builtInWarningIcon().toImage();
    // A path with no companion program falls back to the built-in picture.
    EXPECT_EQ(ui::groupWarningIcon(QString::fromStdString((sandbox.work() / "missing").string())).toImage(),
              builtIn);
    // The companion program is found through ORV_BIN_DIR. If it has not been built, the rest of
    // the test is skipped.
    QString helper = qEnvironmentVariable("ORV_BIN_DIR") + "/orvhelper";
    if (!QFileInfo::exists(helper)) GTEST_SKIP() << "orvhelper is not built";
    QImage icon = ui::groupWarningIcon(helper).toImage();
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_NE(icon, builtIn);
    EXPECT_TRUE(icon.hasAlphaChannel()); // the 32-bit picture with its soft edges
    // The top-left pixel is fully transparent.
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
}
} // namespace
