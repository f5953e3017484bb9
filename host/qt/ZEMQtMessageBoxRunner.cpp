/*
 * Shows a host message window as a blocking QMessageBox and hands the user's answer back to it.
 * The constructor installs the object as the modal runner and keeps the one it replaces; RunModal
 * copies the window's content into the box, waits, and translates the button through one table
 * used in both directions.
 */
#include "host/qt/ZEMQtMessageBoxRunner.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "host/qt/ZEMQtUserAction.h"
#include "host/ui/ZEMDlgNotify.h"

ZEMQtMessageBoxRunner::ZEMQtMessageBoxRunner(QWidget* parent)
    : _pParent(parent), _pPrevious(ZEMDlgNotify::SetModalRunner(this)) {}

ZEMQtMessageBoxRunner::~ZEMQtMessageBoxRunner() {
  // A runner installed after this one is left in place.
  if (ZEMDlgNotify::GetModalRunner() == this) ZEMDlgNotify::SetModalRunner(_pPrevious);
}

void ZEMQtMessageBoxRunner::RunModal(ZEMDlgNotify* window) {
  ++_Shown;
  // The box opens over the window in use, for example a dialog, and over the given parent only
  // when no window of the application is active.
  QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : _pParent;
  QMessageBox box(parent);
  box.setObjectName(QString::fromUtf8(window->GetName()));
  box.setWindowTitle(window->GetTitle().Qt());
  box.setText(window->GetText().Qt());
  switch (window->GetIcon()) {
    case ZEMDlgNotify::InformationIcon: box.setIcon(QMessageBox::Information); break;
    case ZEMDlgNotify::WarningIcon: box.setIcon(QMessageBox::Warning); break;
    case ZEMDlgNotify::ErrorIcon: box.setIcon(QMessageBox::Critical); break;
    case ZEMDlgNotify::QuestionIcon: box.setIcon(QMessageBox::Question); break;
    default: break;
  }
  struct Answer {
    int host;
    QMessageBox::StandardButton qt;
    const char* name;
  };
  static const Answer answers[] = {{ZEMDlgNotify::OK, QMessageBox::Ok, "OK"},
                                   {ZEMDlgNotify::Yes, QMessageBox::Yes, "Yes"},
                                   {ZEMDlgNotify::No, QMessageBox::No, "No"},
                                   {ZEMDlgNotify::Cancel, QMessageBox::Cancel, "Cancel"}};
  // The offered answers are a bit mask; each set bit adds its Qt button.
  const int offered = window->GetAnswerButtons();
  QMessageBox::StandardButtons buttons;
  for (const Answer& a : answers)
    if (offered & a.host) buttons |= a.qt;
  box.setStandardButtons(buttons);
  box.exec();

  // Stays the answer when no button was clicked. Qt treats a single button as the escape button,
  // so closing an OK-only box answers OK.
  int answer = ZEMDlgNotify::Closed;
  const char* name = "Closed";
  if (QAbstractButton* clicked = box.clickedButton()) {
    const QMessageBox::StandardButton which = box.standardButton(clicked);
    for (const Answer& a : answers)
      if (a.qt == which) {
        answer = a.host;
        name = a.name;
      }
  }
  // Recorded first, so the answer precedes in the record whatever the host does on receiving it.
  ZEMQtUserAction::RecordAnswer(name);
  window->UserAnswer(answer);
}
