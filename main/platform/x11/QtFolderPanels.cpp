#include "platform/x11/QtFolderPanels.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace platform::x11 {

std::optional<QString> QtFolderPanels::runModal(const FolderPanel& panel)
{
    // Qt's own dialog rather than the desktop's: it can carry the message, and it reads
    // through the accessibility bus like the rest of the program.
    QFileDialog chooser;
    chooser.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setWindowTitle(panel.title);
    chooser.setDirectory(panel.directory);
    chooser.setLabelText(QFileDialog::Accept, panel.prompt);
    // The message goes below the folders, across the whole dialog.
    if (auto* grid = qobject_cast<QGridLayout*>(chooser.layout())) {
        auto* message = new QLabel(panel.message);
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    chooser.setWindowFlag(Qt::WindowStaysOnTopHint);
    chooser.show();
    chooser.raise();
    chooser.activateWindow();
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = chooser.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace platform::x11
