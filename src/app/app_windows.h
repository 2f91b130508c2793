#pragma once
// The windows created at start, in their fixed order, and the global
// references the tools use to reach each other. A window that belongs to a
// later tool joins createApplicationWindows() when it is built.
class TMain_f;
class TMsgform;
class TWork_f;
class TsmMsg_f;
class TData_f;
class TNavigator_f;
class DuplicatesPage;

extern TMain_f* Main_f;
extern TMsgform* Msgform;
extern TWork_f* Work_f;
extern TsmMsg_f* smMsg_f;
extern TData_f* Data_f;
extern TNavigator_f* Navigator_f;
extern DuplicatesPage* Duplicates_p; // the Duplicates page and its lists
class TSplash_f;
// The splash window while it exists; null once the program runs.
extern TSplash_f* Splash_f;

namespace ui {

// Creates every start-up window in order; the main window first. Each lives
// until destroyApplicationWindows() (the program's end).
void createApplicationWindows();
void destroyApplicationWindows();

} // namespace ui
