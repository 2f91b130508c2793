#pragma once
// "Spandisk options" (TSpan_f): the largest part of a split archive and the
// bytes to keep free on the first disk, both on the zip component. Sizes are
// 64-bit; a value that is not a byte count is refused and the old one kept.
#include <QDialog>

class QPushButton;

namespace ui {
class ShellServices;
}
namespace zip {
class ZipMaster;
}

namespace zipmanager::ui {

class TSpan_f : public QDialog {
    Q_OBJECT
public:
    TSpan_f(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent);

    // Enabled while "Span disk" is checked.
    void setSpanning(bool on);
    void btnMaxVolumeClick();
    void btnFreeDisk1Click();

private:
    QPushButton* btnFreeAll; // never enabled: hidden
    QPushButton* btnFreeDisk1;
    QPushButton* btnMaxVolume;

    // Asks for a byte count showing current; false when cancelled or refused.
    bool askBytes(const QString& caption, const QString& label, std::uint64_t& value);

    ::ui::ShellServices& host_;
    zip::ZipMaster& archive_;
};

} // namespace zipmanager::ui
