#pragma once
// The preview pane (pnlPreview): shows one entry from memory, never running or
// fetching anything. HTML goes to a text browser that loads no resource and
// follows no link; text types to a plain-text view (capped); images through
// QImageReader with an allocation limit; PDF through Qt PDF (which runs no
// script) from a buffer in memory. Nothing is written to disk.
#include <QByteArray>
#include <QStackedWidget>
#include <QStringList>
#include <string>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QTextBrowser;

namespace zipmanager::ui {

class PreviewPane : public QStackedWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kTextLimit = 16u << 20;
    static constexpr int kImageAllocationMb = 256;

    explicit PreviewPane(QWidget* parent = nullptr);

    // The types shown, as the Options page lists them (".PDF", ".TXT" ...), any case.
    static QStringList allTypes();
    void setTypes(const QStringList& types);
    // Whether the name's extension is one of the types shown.
    bool previewable(const std::string& name) const;
    // Shows bytes as the type of name says; a message for what cannot be shown. With
    // archive, the caption names the entry and its archive while it is shown.
    void showEntry(const std::string& name, const std::string& bytes, const QString& archive = {});
    void showMessage(const QString& text);
    // Shows nothing (another archive, or the archive changed).
    void clear();
    QString shownText() const; // what is shown, as text (tests)
    // "Preview", or "Preview: name in archive" while an archive's entry is shown.
    QString caption() const { return caption_; }

signals:
    void captionChanged(const QString& caption);

private:
    QTextBrowser* browser;
    QPlainTextEdit* text;
    QLabel* image;
    QLabel* message;
    QPdfView* pdf;
    QPdfDocument* pdfDocument;

    void showPdf(const QString& name, const std::string& bytes);
    void setCaption(const QString& caption);

    QStringList types_;
    QByteArray pdfBytes_; // the document reads from here while it loads
    QBuffer* pdfBuffer_;
    QString caption_ = "Preview";
};

} // namespace zipmanager::ui
