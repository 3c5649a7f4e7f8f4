// The encryption choice beside a project's password, shared by the Backup tab and the wizard.
#pragma once

#include "core/ProjectRecord.h"

class QComboBox;
class QWidget;

namespace gui {

// A combo box (objectName "cbEncryption") offering the traditional cipher and AES-256.
QComboBox* NewEncryptionChoice(QWidget* parent);
void ShowEncryption(QComboBox* choice, core::ArchiveEncryption encryption);
core::ArchiveEncryption ChosenEncryption(const QComboBox* choice);

}  // namespace gui
