#pragma once
// The preview pane (pnlPreview): shows one entry from memory, never running or
// fetching anything. HTML goes to a text browser that loads no resource and
// follows no link; text types to a plain-text view (capped); images through
// QImageReader with an allocation limit. Nothing is written to disk.
#include <QStackedWidget>
#include <string>

class QLabel;
class QPlainTextEdit;
class QTextBrowser;

namespace zipmanager::ui {

class PreviewPane : public QStackedWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kTextLimit = 16u << 20;
    static constexpr int kImageAllocationMb = 256;

    explicit PreviewPane(QWidget* parent = nullptr);

    // Whether the name's extension is a type the pane shows.
    static bool previewable(const std::string& name);
    // Shows bytes as the type of name says; a message for what cannot be shown.
    void showEntry(const std::string& name, const std::string& bytes);
    void showMessage(const QString& text);
    QString shownText() const; // what is shown, as text (tests)

    QTextBrowser* browser;
    QPlainTextEdit* text;
    QLabel* image;
    QLabel* message;
};

} // namespace zipmanager::ui
