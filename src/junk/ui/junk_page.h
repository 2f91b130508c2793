#pragma once
// The Junkfiles page: holds the categories window from the start (its checks
// are stored settings) and creates the cleaner window at the first visit.
#include "shell/ui/tool_page.h"

class TfrmDock;
class TVirtual_f;

class JunkPage : public ui::ToolPage {
    Q_OBJECT
public:
    explicit JunkPage(ui::ShellServices& host, QWidget* parent = nullptr);

    TfrmDock* categories() const { return categories_; }
    // nullptr before the page was first entered.
    TVirtual_f* cleaner() const { return cleaner_; }

    void entered() override;
    void restoreState() override;
    void saveState() override;
    bool canClose() override;

private:
    QWidget* pnlContainer;
    TfrmDock* categories_;
    TVirtual_f* cleaner_ = nullptr;
};
