/*
 * Lets listeners act first, then opens the list if the box survived them.
 */
#include "host/qt/ZEMQtComboBox.h"

#include <QPointer>

void ZEMQtComboBox::showPopup() {
  QPointer<ZEMQtComboBox> self(this);
  emit aboutToShowPopup();
  if (self && isVisible() && isEnabled()) QComboBox::showPopup();
}
