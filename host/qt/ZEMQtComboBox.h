#pragma once
// A combo box that says when the user opens its list, before the list shows: the host's
// handlers of that moment may still change the lines.
#include <QComboBox>

class ZEMQtComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ZEMQtComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
  void showPopup() override;

 signals:
  void aboutToShowPopup();
};
