#pragma once
// File dialogs of the running program: Qt's dialog, owned by the given window.
#include "base/filechooser.h"

#include <QPointer>
#include <QWidget>

class QtFileChooser final : public IFileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::optional<QString> Choose(const FileDialogRequest& request) override;

private:
    QPointer<QWidget> m_parent;
};
