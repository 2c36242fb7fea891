/*
 * Shows Qt's modal file dialog for one open or save request and returns the path that was chosen.
 */
#include "kora/ui/qtfilechooser.h"

#include <QFileDialog>

std::optional<QString> QtFileChooser::Choose(const FileDialogRequest& request)
{
    QFileDialog dialog(m_parent, QString(), request.StartFolder, request.Filter);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    // Cancel or an empty selection gives nullopt; otherwise the first selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
