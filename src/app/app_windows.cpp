#include "app/app_windows.h"

#include "disposal/ui/disposal_commands.h"
#include "duplicates/ui/data_form.h"
#include "duplicates/ui/duplicates_page.h"
#include "duplicates/ui/navigator.h"
#include "findui/find_main.h"
#include "junk/ui/junk_page.h"
#include "shredder/ui/shredder_page.h"
#include "startup/ui/startup_form.h"
#include "zipmanager/ui/zip_manager_page.h"

#include "shell/ui/embedded_form_page.h"
#include "shell/ui/main_window.h"
#include "shell/ui/msg_form.h"
#include "shell/ui/small_msg_form.h"
#include "shell/ui/work_form.h"

TMain_f* Main_f = nullptr;
TMsgform* Msgform = nullptr;
TWork_f* Work_f = nullptr;
TsmMsg_f* smMsg_f = nullptr;
TData_f* Data_f = nullptr;
TNavigator_f* Navigator_f = nullptr;
DuplicatesPage* Duplicates_p = nullptr;
TSplash_f* Splash_f = nullptr;
DisposalCommands* Disposal_c = nullptr;

namespace ui {

void createApplicationWindows() {
    //  1 TMain_f        main window
    Main_f = new TMain_f;
    Main_f->registerPage(ui::PageId::Shredder, new ShredderPage(*Main_f));
    //  2 TData_f        duplicate-scan dialog (the shared zip component comes later)
    Data_f = new TData_f(Main_f);
    //  3 TSearch_f      archive discovery (later)
    //  4 TRename_f      renaming inside archives (later)
    //  5 TMsgform       "Messages"
    Msgform = new TMsgform(Main_f);
    //  6 TZipSearch_f   search inside archives (later)
    //  7 TExtract_f     extraction (later)
    //  8 TWork_f        busy window
    Work_f = new TWork_f(Main_f);
    Main_f->setBusyWindow(Work_f);
    //  9 TAddForm       adding files to archives (later)
    // 10 TsmMsg_f       "Information"
    smMsg_f = new TsmMsg_f(Main_f);
    // 11 TSpan_f        spanning options (later)
    // 12 TFolders_f     empty folders, and 13 TRescue_f, with the disposal commands below
    // 15 TExpForm       Startup Manager details, owned by the Startup Manager
    // 16 TfrmMain       Startup Manager, embedded in the StartUP page at its first visit
    auto* startUpForm = new TfrmMain(*Main_f, Main_f);
    startUpForm->hide();
    // 17 TNavigator_f   duplicates navigator, docked into the Duplicates page
    Navigator_f = new TNavigator_f(Main_f);
    Duplicates_p = new DuplicatesPage(*Main_f, Data_f, Navigator_f);
    Main_f->registerPage(ui::PageId::Duplicates, Duplicates_p);
    Data_f->setSearchSettings(&Duplicates_p->scanSettings);
    // The disposal commands of the Duplicates page, with the Rescue Center and empty folders
    Disposal_c = new DisposalCommands(*Main_f, *Duplicates_p);
    // 18 TFindMain      Find files, embedded in the Find files page at its first visit
    Main_f->registerPage(ui::PageId::FindFiles,
                         new ui::EmbeddedFormPage(*Main_f, "pnlFindFiles", [] { return new TFindMain; }));
    Main_f->registerPage(ui::PageId::ZipManager, new zipmanager::ui::ZipManagerPage(*Main_f));
    // 14 TfrmDock       junk categories, with the cleaner window made at the Junkfiles page's first visit
    Main_f->registerPage(ui::PageId::Junkfiles, new JunkPage(*Main_f));
    Main_f->registerPage(
        ui::PageId::StartUP,
        new ui::EmbeddedFormPage(*Main_f, "pnlStartForm", [startUpForm] { return startUpForm; }));
    // Every page is registered before the settings are restored (at the first show).
    Main_f->startPages();
}

void destroyApplicationWindows() {
    // The others are children of the main window.
    delete Main_f;
    Main_f = nullptr;
    Msgform = nullptr;
    Work_f = nullptr;
    smMsg_f = nullptr;
    Data_f = nullptr;
    Navigator_f = nullptr;
    Duplicates_p = nullptr;
    Disposal_c = nullptr;
}

} // namespace ui
