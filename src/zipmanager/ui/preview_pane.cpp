/*
 * Shows one archive entry held in memory in a stacked widget, choosing a page from the upper-cased
 * extension of the entry name: HTML goes to a browser that loads no resources, text to a read-only
 * plain-text view, images to a label, PDF to a PDF view, and anything else or any failure to a
 * message label. showEntry is the single dispatcher. showPdf keeps the document's bytes in a
 * member buffer so they outlive the call. The caption is only ever changed through setCaption, so
 * captionChanged fires on real changes only.
 */
#include "zipmanager/ui/preview_pane.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextBrowser>

namespace zipmanager::ui {

namespace {

// Loads nothing: no local file, no address, no image referenced by the page.
class InertBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Every resource the page refers to, whatever its type or URL, resolves to an empty variant,
    // so nothing outside the given HTML is ever read.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Returns the final extension with its dot, upper-cased: "a/b.txt" gives ".TXT". It returns empty
// when there is no dot or the last dot sits in a folder part: "x.d/readme" gives "" because a '/'
// follows the dot.
QString upperExtension(const std::string& name) {
    QString n = QString::fromStdString(name);
    int dot = n.lastIndexOf('.');
    return dot < 0 || n.indexOf('/', dot) >= 0 ? QString() : n.mid(dot).toUpper();
}

bool isHtml(const QString& ext) {
    return ext == ".HTML" || ext == ".HTM";
}
bool isText(const QString& ext) {
    return ext == ".TEXT" || ext == ".TXT" || ext == ".LOG" || ext == ".XML" || ext == ".CFG";
}
bool isPdf(const QString& ext) {
    return ext == ".PDF";
}
bool isImage(const QString& ext) {
    return ext == ".PNG" || ext == ".BMP" || ext == ".GIF" || ext == ".JPG" || ext == ".JPEG" ||
           ext == ".ICO";
}

} // namespace

// Each page is parented to the pane and added to the stack once; the message label is the first
// page shown, with empty text.
PreviewPane::PreviewPane(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("pnlPreview");
    browser = new InertBrowser(this);
    browser->setObjectName("WebBrowser1");
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    text = new QPlainTextEdit(this);
    text->setObjectName("txtPreview");
    text->setReadOnly(true);
    image = new QLabel(this);
    image->setObjectName("imgPreview");
    image->setAlignment(Qt::AlignCenter);
    message = new QLabel(this);
    message->setObjectName("lblPreviewMessage");
    // Plain text, so entry names built into messages are never read as markup.
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    pdfDocument = new QPdfDocument(this);
    pdfDocument->setObjectName("pdfDocument");
    pdfBuffer_ = new QBuffer(this);
    pdf = new QPdfView(this);
    pdf->setObjectName("pdfPreview");
    pdf->setPageMode(QPdfView::PageMode::MultiPage);
    pdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pdf->setDocument(pdfDocument);
    // A load error replaces the view with a message only while the PDF page is still the one
    // shown, so a late error cannot cover a preview that has replaced it. The name comes from the
    // "shownName" property that showPdf sets.
    connect(pdfDocument, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Error && currentWidget() == pdf)
            showMessage(pdf->property("shownName").toString() + " cannot be shown: it is no readable PDF.");
    });
    for (QWidget* w :
         {static_cast<QWidget*>(browser), static_cast<QWidget*>(text), static_cast<QWidget*>(image),
          static_cast<QWidget*>(message), static_cast<QWidget*>(pdf)})
        addWidget(w);
    setCurrentWidget(message);
    // Starts with every known type enabled until setTypes narrows the list.
    types_ = allTypes();
}

QStringList PreviewPane::allTypes() {
    return {".HTML", ".HTM", ".PDF", ".TEXT", ".TXT", ".LOG", ".PNG",
            ".BMP",  ".GIF", ".JPG", ".JPEG", ".XML", ".ICO", ".CFG"};
}

// Entries are trimmed and upper-cased so " .pdf" matches ".PDF" in previewable; the list is
// replaced, not merged.
void PreviewPane::setTypes(const QStringList& types) {
    types_.clear();
    for (const QString& t : types)
        types_ << t.trimmed().toUpper();
}

// An extension must be both in the enabled list and one that showEntry can render, so a listed but
// unknown type such as ".DOC" is still not previewable.
bool PreviewPane::previewable(const std::string& name) const {
    const QString ext = upperExtension(name);
    return !ext.isEmpty() && types_.contains(ext) &&
           (isHtml(ext) || isText(ext) || isImage(ext) || isPdf(ext));
}

// The document is closed before its buffer and bytes are replaced because it reads from
// pdfBuffer_, which wraps pdfBytes_. The page is made current before load so the error handler's
// currentWidget check holds if loading fails.
void PreviewPane::showPdf(const QString& name, const std::string& bytes) {
    pdfDocument->close();
    pdfBuffer_->close();
    pdfBytes_ = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    pdfBuffer_->setBuffer(&pdfBytes_);
    pdfBuffer_->open(QIODevice::ReadOnly);
    pdf->setProperty("shownName", name);
    setCurrentWidget(pdf);
    pdfDocument->load(pdfBuffer_);
}

// Always resets the caption to plain "Preview", even when showEntry set an entry caption just
// before.
void PreviewPane::showMessage(const QString& t) {
    message->setText(t);
    setCurrentWidget(message);
    setCaption("Preview");
}

void PreviewPane::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    emit captionChanged(caption_);
}

// Empties every page and drops the PDF bytes; the message page with empty text is what stays
// shown.
void PreviewPane::clear() {
    showMessage({});
    browser->clear();
    text->clear();
    image->clear();
    pdfDocument->close();
    pdfBytes_.clear();
}

void PreviewPane::showEntry(const std::string& name, const std::string& bytes, const QString& archive) {
    const QString ext = upperExtension(name);
    const QString shown = QString::fromStdString(name);
    // Set first; any later message call resets it to "Preview", so only a successful preview keeps
    // the entry caption.
    setCaption(archive.isEmpty() ? "Preview" : "Preview: " + shown + " in " + archive);
    // kTextLimit is 16 << 20 = 16,777,216 bytes; a text or HTML entry one byte longer is refused.
    // PDFs and images are not held to this limit.
    if ((isHtml(ext) || isText(ext)) && bytes.size() > kTextLimit) {
        showMessage(shown + " is too large to preview (more than 16 MB of text).");
        return;
    }
    if (isHtml(ext)) {
        browser->setHtml(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        setCurrentWidget(browser);
    } else if (isText(ext)) {
        text->setPlainText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        setCurrentWidget(text);
    } else if (isPdf(ext)) {
        showPdf(shown, bytes);
    } else if (isImage(ext)) {
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        // kImageAllocationMb is 256, so the reader refuses images whose decoded size would need
        // more than that many megabytes and read() returns a null image.
        reader.setAllocationLimit(kImageAllocationMb);
        QImage picture = reader.read();
        if (picture.isNull()) {
            // errorString reports why the reader failed, for example an allocation limit or an
            // unsupported format.
            showMessage(shown + " cannot be shown: " + reader.errorString());
            return;
        }
        image->setPixmap(QPixmap::fromImage(picture));
        setCurrentWidget(image);
    } else {
        showMessage(shown + " is not a type the preview shows.");
    }
}

// Summarises the current page as text: the browser's or editor's plain text, "image" when a pixmap
// is set, the PDF page count, or else the message.
QString PreviewPane::shownText() const {
    if (currentWidget() == browser) return browser->toPlainText();
    if (currentWidget() == text) return text->toPlainText();
    if (currentWidget() == image) return image->pixmap().isNull() ? QString() : "image";
    if (currentWidget() == pdf) return QString("PDF, %1 pages").arg(pdfDocument->pageCount());
    return message->text();
}

} // namespace zipmanager::ui
