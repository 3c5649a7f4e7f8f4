// The encryption choice: one item per ArchiveEncryption, the value kept as the item's data.
#include "dialogs/EncryptionChoice.h"

#include <QComboBox>

namespace gui {

// Each item keeps its core::ArchiveEncryption as int data, which ShowEncryption finds and
// ChosenEncryption casts back, so the item text can change without affecting the stored value.
QComboBox* NewEncryptionChoice(QWidget* parent) {
  auto* choice = new QComboBox(parent);
  choice->setObjectName("cbEncryption");
  choice->addItem("Traditional (compatible with old tools)",
                  static_cast<int>(core::ArchiveEncryption::Traditional));
  choice->addItem("AES-256 (recommended)", static_cast<int>(core::ArchiveEncryption::Aes256));
  choice->setToolTip(
      "AES-256 resists attacks on the password; 7-Zip and current zip tools read it. The "
      "traditional cipher is readable by every zip tool but weak.");
  return choice;
}

// findData returns -1 for a value with no item; that case shows the first item, Traditional,
// rather than leaving the box with no selection.
void ShowEncryption(QComboBox* choice, core::ArchiveEncryption encryption) {
  const int index = choice->findData(static_cast<int>(encryption));
  choice->setCurrentIndex(index < 0 ? 0 : index);
}

core::ArchiveEncryption ChosenEncryption(const QComboBox* choice) {
  return static_cast<core::ArchiveEncryption>(choice->currentData().toInt());
}

}  // namespace gui
