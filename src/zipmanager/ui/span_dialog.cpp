/*
 * Builds the "Spandisk options" dialog, whose two visible buttons each ask for a byte count and
 * store it straight into a field of the ZipMaster passed in. Both clicks go through askBytes,
 * which offers the current value, parses the answer with parseByteCount and leaves the field as it
 * was on cancel or on text that is not a byte count. The dialog keeps references to the host and
 * the archive, so both must outlive it.
 */
#include "zipmanager/ui/span_dialog.h"

#include "components/zip/zip_master.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"
#include "zipmanager/entry_names.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace zipmanager::ui {

TSpan_f::TSpan_f(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent)
    : QDialog(parent), host_(host), archive_(archive) {
    setObjectName("TSpan_f");
    setWindowTitle("Spandisk options");
    setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    btnFreeAll = new QPushButton("Set min. free space for all disks", this);
    btnFreeAll->setObjectName("btnFreeAll");
    // Made and named but never added to the layout or connected, so it has no effect.
    btnFreeAll->hide();
    btnFreeDisk1 = new QPushButton("Set min. free space on disk 1", this);
    btnFreeDisk1->setObjectName("btnFreeDisk1");
    btnMaxVolume = new QPushButton("Set maximum volume size", this);
    btnMaxVolume->setObjectName("btnMaxVolume");
    layout->addWidget(btnFreeDisk1);
    layout->addWidget(btnMaxVolume);
    // Both buttons start disabled; the owner must call setSpanning(true) before either can be
    // clicked.
    setSpanning(false);
    connect(btnMaxVolume, &QPushButton::clicked, this, &TSpan_f::btnMaxVolumeClick);
    connect(btnFreeDisk1, &QPushButton::clicked, this, &TSpan_f::btnFreeDisk1Click);
}

void TSpan_f::setSpanning(bool on) {
    btnFreeDisk1->setEnabled(on);
    btnMaxVolume->setEnabled(on);
}

bool TSpan_f::askBytes(const QString& caption, const QString& label, std::uint64_t& value) {
    auto answer = host_.dialogs().askText(this, caption, label + " (0 = no limit):", QString::number(value));
    // A cancelled prompt changes nothing and shows no message.
    if (!answer) return false;
    auto bytes = parseByteCount(answer->toStdString());
    if (!bytes) {
        host_.dialogs().inform(
            this, caption,
            "\"" + *answer +
                "\" is not a size in bytes (for example 1457664, 650 MB or 4 GB); the size "
                "stays " +
                QString::number(value) + ".",
            ::ui::Icon::Warning);
        return false;
    }
    // The field is written only after a successful parse, so a refused answer keeps the
    // component's setting.
    value = *bytes;
    return true;
}

void TSpan_f::btnMaxVolumeClick() {
    askBytes("Max Vol size", "Maximum size of an archive part", archive_.maxVolumeSize);
}

void TSpan_f::btnFreeDisk1Click() {
    askBytes("Keep free on disk 1", "Unused bytes on disk 1", archive_.keepFreeOnDisk1);
}

} // namespace zipmanager::ui
