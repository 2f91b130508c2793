#pragma once
// The whole suite as the program starts it (src/app), in the test sandbox.
#include "../shell/ui/main_window_fixture.h"

#include "app/app_windows.h"

namespace orvtest {

class AppTest : public MainWindowTest {
protected:
    void createWindows() override {
        ui::createApplicationWindows();
        Main_f = ::Main_f;
        Work_f = ::Work_f;
    }
    void destroyWindows() override {
        ui::destroyApplicationWindows();
        Main_f = nullptr;
        Work_f = nullptr;
    }
};

} // namespace orvtest
