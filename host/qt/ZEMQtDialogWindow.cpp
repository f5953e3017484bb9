/*
 * Mirrors a host window and its widget tree as a Qt dialog. build creates one Qt widget for a host
 * widget, recursing into containers, and enters the pair in _Widgets; refresh then copies the
 * host's state into it. User input goes the other way through act, which runs the host's entry
 * point and restores the Qt widget if the host refuses. Host notifications look up the same map
 * and refresh one widget, the standard buttons or the window flags, while a layout change
 * schedules a full rebuild. Host widgets are borrowed, so the map and _pHost must drop them as
 * they are destroyed.
 */
#include "host/qt/ZEMQtDialogWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTimer>
#include <optional>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "host/qt/ZEMQtComboBox.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtUserAction.h"
#include "host/ui/ZEMVidCtlButtonIcon.h"
#include "host/ui/ZEMVidCtlCheckBox.h"
#include "host/ui/ZEMVidCtlLineEditor.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/sys/ZEMProgress.h"
#include "host/ui/ZEMVidGPLabel.h"
#include "host/ui/ZEMVidLayGrid.h"
#include "host/ui/ZEMVidLayStack.h"

namespace {
using A = ZEMQtUserAction;

// Line editors that take at most this many characters are sized for them.
constexpr int kShortEditor = 12;

// The height of a one-line field (editor, combo) in the current style.
int FieldHeight() {
  // Measured once with throwaway widgets and kept for the process. The first call needs a running
  // QApplication, as it creates widgets.
  static const int height = [] {
    QLineEdit line;
    QComboBox combo;
    return std::max(line.sizeHint().height(), combo.sizeHint().height());
  }();
  return height;
}

QString Q(const ZEMUnicodeString& s) { return s.Qt(); }

// Being attached to both opposite sides sets no flag for that direction, which makes Qt fill the
// cell; attached to neither, the widget is centred. Attached left, top and bottom gives AlignLeft
// alone: full height at the left edge.
Qt::Alignment CellAlignment(const ZEMVidLayGridConstraints& c) {
  Qt::Alignment a;
  const bool l = c.IsAttached(ZEMVidLayGridConstraints::AttachLeft);
  const bool r = c.IsAttached(ZEMVidLayGridConstraints::AttachRight);
  const bool t = c.IsAttached(ZEMVidLayGridConstraints::AttachTop);
  const bool b = c.IsAttached(ZEMVidLayGridConstraints::AttachBottom);
  if (l && !r) a |= Qt::AlignLeft;
  if (r && !l) a |= Qt::AlignRight;
  if (!l && !r) a |= Qt::AlignHCenter;
  if (t && !b) a |= Qt::AlignTop;
  if (b && !t) a |= Qt::AlignBottom;
  if (!t && !b) a |= Qt::AlignVCenter;
  return a;
}

// The host's standard buttons in the order the button box shows them, with their Qt roles.
struct StandardButton {
  // One bit of the dialog's button set, tested with & in refreshButtons, and also the key in
  // _Buttons.
  int host;
  QDialogButtonBox::StandardButton qt;  // NoButton: a button of our own
  QDialogButtonBox::ButtonRole role;
  const char* text;
};
const StandardButton kStandardButtons[] = {
    {ZEMVidFraDialog::OK, QDialogButtonBox::Ok, QDialogButtonBox::AcceptRole, nullptr},
    {ZEMVidFraDialog::Yes, QDialogButtonBox::Yes, QDialogButtonBox::YesRole, nullptr},
    {ZEMVidFraDialog::No, QDialogButtonBox::No, QDialogButtonBox::NoRole, nullptr},
    {ZEMVidFraDialog::Apply, QDialogButtonBox::Apply, QDialogButtonBox::ApplyRole, nullptr},
    {ZEMVidFraDialog::Cancel, QDialogButtonBox::Cancel, QDialogButtonBox::RejectRole, nullptr},
    {ZEMVidFraDialog::Close, QDialogButtonBox::Close, QDialogButtonBox::RejectRole, nullptr},
    // The rejecting button of a panel closes it: shown as Close.
    {ZEMVidFraDialog::Reject, QDialogButtonBox::NoButton, QDialogButtonBox::RejectRole, "Close"},
    {ZEMVidFraDialog::Help, QDialogButtonBox::Help, QDialogButtonBox::HelpRole, nullptr},
};

QIcon ButtonIcon(ZEMVidCtlButton* button) {
  if (auto* b = dynamic_cast<ZEMVidCtlButtonIcon*>(button)) {
    QIcon icon = ZEMQtResources::Icon(b->GetTexture(ZEMVidCtlButtonIcon::Off).CastToCharPtr());
    const QIcon on = ZEMQtResources::Icon(b->GetTexture(ZEMVidCtlButtonIcon::On).CastToCharPtr());
    const QIcon over = ZEMQtResources::Icon(b->GetTexture(ZEMVidCtlButtonIcon::Over).CastToCharPtr());
    QIcon combined;
    // The sizes come from the Off texture, and the On and Over pictures are taken at those sizes.
    // If the Off texture offers none, the loop adds nothing and the fallbacks below decide: the
    // plain icon, then the button's icon name.
    for (const QSize& s : icon.availableSizes()) {
      combined.addPixmap(icon.pixmap(s), QIcon::Normal, QIcon::Off);
      if (!on.isNull()) combined.addPixmap(on.pixmap(s), QIcon::Normal, QIcon::On);
      if (!over.isNull()) combined.addPixmap(over.pixmap(s), QIcon::Active, QIcon::Off);
    }
    if (!combined.isNull()) return combined;
    if (!icon.isNull()) return icon;
  }
  return ZEMQtResources::Icon(button->GetIconName().CastToCharPtr());
}
}  // namespace

ZEMQtDialogWindow::ZEMQtDialogWindow(ZEMVidFraWindow* host, QWidget* parent)
    : QDialog(parent),
      _pHost(host),
      _pDialog(dynamic_cast<ZEMVidFraDialog*>(host)),
      _pLayout(new QVBoxLayout(this)),
      _pButtonBox(new QDialogButtonBox(this)) {
  setObjectName(QString::fromUtf8(host->GetName()));
  setModal(false);
  // Closing must not delete the window: it lives until the host window is destroyed or its Qt
  // owner deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  _pLayout->addWidget(_pButtonBox);
  ZEMVidObserver::Attach(this);
  rebuild();
  refreshButtons();
  applyWindowFlags();
}

ZEMQtDialogWindow::~ZEMQtDialogWindow() { ZEMVidObserver::Detach(this); }

// Looks at the address only and does not follow it, so act may ask about a widget that its own
// action has just destroyed.
bool ZEMQtDialogWindow::alive(const ZEMVidWidget* widget) const {
  return widget && (widget == _pHost || _Widgets.contains(widget));
}

QWidget* ZEMQtDialogWindow::widgetFor(const ZEMVidWidget* widget) const { return _Widgets.value(widget); }

// Returns null when no widget has the name; with duplicates, the first one the map reaches.
QWidget* ZEMQtDialogWindow::findWidget(const char* name) const {
  const QString n = QString::fromUtf8(name);
  for (auto it = _Widgets.begin(); it != _Widgets.end(); ++it)
    if (it.value()->objectName() == n) return it.value();
  return nullptr;
}

QPushButton* ZEMQtDialogWindow::standardButton(int hostButton) const {
  auto it = _Buttons.find(hostButton);
  return it == _Buttons.end() ? nullptr : it->second;
}

// Changing the flags of a visible window hides it, so the visibility is noted first and restored
// at the end. The flags are set only when they differ, which spares the window a needless hide and
// show.
void ZEMQtDialogWindow::applyWindowFlags() {
  if (!_pHost) return;
  const bool shown = isVisible();
  Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (_pHost->GetCloseButtonFlag()) flags |= Qt::WindowCloseButtonHint;
  if (_pHost->GetMinimizeFlag()) flags |= Qt::WindowMinimizeButtonHint;
  if (flags != windowFlags()) setWindowFlags(flags);  // hides the window
  // A window that is not resizable follows its layout's size hint, growing and shrinking with its
  // contents.
  _pLayout->setSizeConstraint(_pHost->GetResizableFlag() ? QLayout::SetDefaultConstraint
                                                         : QLayout::SetFixedSize);
  setWindowTitle(Q(_pHost->GetTitle()));
  if (shown && !isVisible()) show();
}

void ZEMQtDialogWindow::scheduleRebuild() {
  // Not at once: the widget whose handler changed the layout may be running.
  if (_RebuildPending) return;
  _RebuildPending = true;
  // With this as the context object, the timer does not fire once the window is deleted.
  QTimer::singleShot(0, this, [this] {
    _RebuildPending = false;
    rebuild();
  });
}

void ZEMQtDialogWindow::rebuild() {
  // The map is emptied before the old widgets go, so a notification arriving meanwhile cannot
  // reach a widget that is about to be deleted.
  _Widgets.clear();
  if (_pContent) {
    _pContent->hide();
    // Deleted later, since the old content may hold a widget whose signal is still being
    // delivered; hidden now, so it does not show until then.
    _pContent->deleteLater();
    _pContent = nullptr;
  }
  if (!_pHost) return;
  if (ZEMVidWidget* content = _pHost->GetApplicativeWidget()) {
    _pContent = build(content);
    // Index 0 puts the content above the button box, and stretch 1 gives it the spare height.
    _pLayout->insertWidget(0, _pContent, 1);
  }
}

// Children are built before their parent is registered, and the parent's layout takes ownership of
// them. Host children are counted from 1. The handlers connected here capture the host widget's
// bare pointer, so they rely on it outliving the Qt widget's input.
QWidget* ZEMQtDialogWindow::build(ZEMVidWidget* w) {
  QWidget* qt = nullptr;
  if (auto* grid = dynamic_cast<ZEMVidLayGrid*>(w)) {
    qt = new QWidget;
    auto* layout = new QGridLayout(qt);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 1; i <= grid->GetChildCount(); ++i) {
      ZEMVidWidget* child = grid->GetChild(i);
      ZEMVidLayGridConstraints c;
      // A child without constraints gets no Qt widget and no map entry, so later notifications
      // about it are ignored.
      if (FAILED(grid->GetConstraints(child, c))) continue;
      layout->addWidget(build(child), c.row, c.column, c.rowSpan, c.columnSpan, CellAlignment(c));
    }
    // Qt takes whole-number stretches, so weights are scaled by 100: weights 1 and 0.25 become 100
    // and 25, keeping the ratio 4 to 1. A weight below 0.005 rounds to 0.
    for (int col = 0; col < grid->GetColumnCount(); ++col)
      layout->setColumnStretch(col, static_cast<int>(std::lround(grid->GetColumnWeight(col) * 100)));
  } else if (auto* stack = dynamic_cast<ZEMVidLayStack*>(w)) {
    qt = new QWidget;
    const bool horizontal = stack->GetOrientation() == ZEMVidLayStack::Horizontal;
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(qt))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(qt));
    layout->setContentsMargins(0, 0, 0, 0);
    const int align = stack->GetHAlignment();
    Qt::Alignment across;
    if (!horizontal) {
      if (align == ZEMVidLayStack::Left) across = Qt::AlignLeft;
      if (align == ZEMVidLayStack::Center) across = Qt::AlignHCenter;
      if (align == ZEMVidLayStack::Right) across = Qt::AlignRight;
    }
    // A row is aligned by empty stretches rather than by flags: Right puts one before the
    // children, Left one after them, Center one on both sides. With another alignment there is no
    // stretch and the children share the width.
    if (horizontal && (align == ZEMVidLayStack::Right || align == ZEMVidLayStack::Center))
      layout->addStretch(1);
    for (int i = 1; i <= stack->GetChildCount(); ++i) layout->addWidget(build(stack->GetChild(i)), 0, across);
    if (horizontal && (align == ZEMVidLayStack::Left || align == ZEMVidLayStack::Center))
      layout->addStretch(1);
  } else if (auto* combo = dynamic_cast<ZEMVidCtlSimpleCombo*>(w)) {
    auto* box = new ZEMQtComboBox;
    // Qt would otherwise add typed text to the list on Return; the lines belong to the host.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The width comes from 12 characters and the icon, not from the longest line, so long lines do
    // not widen the dialog.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    if (combo->IsEditable()) {
      box->setEditable(true);
      // textEdited reports typing but not text set by the program, so refreshCombo cannot feed the
      // host's text back to it. The line edit exists only after setEditable(true).
      connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, combo](const QString& text) {
        act(combo, A::Make("type", {A::Text(ZEMUnicodeString(combo->GetName())), A::Text(text)}),
            [combo, text] { return combo->UserTypeText(text); });
      });
    }
    // activated comes from the user's choice, even of the line already selected, and not from
    // setCurrentIndex.
    connect(box, &QComboBox::activated, this, [this, combo](int index) {
      act(combo, A::Make("select", {A::Text(ZEMUnicodeString(combo->GetName())), A::Number(index)}),
          [combo, index] { return combo->UserSelectLine(index); });
    });
    // Runs before the list opens, so lines the host changes in UserOpenDropDown arrive through
    // OnLinesChanged in time to be shown.
    connect(box, &ZEMQtComboBox::aboutToShowPopup, this, [this, combo] {
      act(combo, A::Make("dropdown", {A::Text(ZEMUnicodeString(combo->GetName()))}),
          [combo] { return combo->UserOpenDropDown(); });
    });
    qt = box;
  } else if (auto* check = dynamic_cast<ZEMVidCtlCheckBox*>(w)) {
    auto* box = new QCheckBox;
    // Qt has already toggled the box here. If the host refuses the new state, act sets the box
    // back.
    connect(box, &QCheckBox::clicked, this, [this, check](bool on) {
      const int state = on ? 1 : 0;
      act(check, A::Make("check", {A::Text(ZEMUnicodeString(check->GetName())), A::Number(state)}),
          [check, state] { return check->UserCheck(state); });
    });
    qt = box;
  } else if (auto* button = dynamic_cast<ZEMVidCtlButton*>(w)) {
    QAbstractButton* qbutton = nullptr;
    // An icon button is also a ZEMVidCtlButton, so it is told apart inside this branch.
    if (dynamic_cast<ZEMVidCtlButtonIcon*>(button)) {
      // Drawn by its textures alone: a flat tool button that shows its frame under the pointer.
      auto* tool = new QToolButton;
      tool->setAutoRaise(true);
      tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
      qbutton = tool;
    } else {
      auto* push = new QPushButton;
      // With autoDefault on, a button could become the one that Return presses just by taking the
      // focus.
      push->setAutoDefault(false);
      qbutton = push;
    }
    qbutton->setCheckable(button->GetStyle() == ZEMVidCtlButton::Check);
    connect(qbutton, &QAbstractButton::clicked, this, [this, button] {
      act(button, A::Make("click", {A::Text(ZEMUnicodeString(button->GetName()))}),
          [button] { return button->UserClick(); });
    });
    qt = qbutton;
  } else if (auto* editor = dynamic_cast<ZEMVidCtlLineEditor*>(w)) {
    auto* line = new QLineEdit;
    connect(line, &QLineEdit::textEdited, this, [this, editor](const QString& text) {
      act(editor, A::Make("type", {A::Text(ZEMUnicodeString(editor->GetName())), A::Text(text)}),
          [editor, text] { return editor->UserTypeText(text); });
    });
    // With a validator set, Qt sends returnPressed only for acceptable text: an empty integer
    // field reports nothing.
    connect(line, &QLineEdit::returnPressed, this, [this, editor] {
      act(editor, A::Make("return", {A::Text(ZEMUnicodeString(editor->GetName()))}),
          [editor] { return editor->UserPressReturn(); });
    });
    qt = line;
  } else if (dynamic_cast<ZEMVidGPLabel*>(w)) {
    qt = new QLabel;
  } else {
    // A container of another kind: its children one under the other.
    qt = new QWidget;
    auto* layout = new QVBoxLayout(qt);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 1; i <= w->GetChildCount(); ++i) layout->addWidget(build(w->GetChild(i)));
  }
  qt->setObjectName(QString::fromUtf8(w->GetName()));
  // Must come before refresh, which finds the Qt widget through this map.
  _Widgets.insert(w, qt);
  refresh(w);
  return qt;
}

// Copies the host's whole state into the Qt widget. The signals are blocked so that the setters
// are not taken for user input. The static casts below rely on build having made the matching Qt
// class for the same host type.
void ZEMQtDialogWindow::refresh(ZEMVidWidget* w) {
  QWidget* qt = _Widgets.value(w);
  if (!qt) return;
  const QSignalBlocker block(qt);
  qt->setHidden(!w->GetVisibleFlag());
  qt->setEnabled(w->GetEnableFlag() != 0);
  int mw = 0, mh = 0;
  w->GetMinimumDimension(mw, mh);
  qt->setMinimumSize(mw, mh);
  if (auto* ctl = dynamic_cast<ZEMVidCtl*>(w)) qt->setToolTip(Q(ctl->GetTooltipShortHelp()));

  if (dynamic_cast<ZEMVidCtlSimpleCombo*>(w)) {
    refreshCombo(w, qt, true);
  } else if (auto* check = dynamic_cast<ZEMVidCtlCheckBox*>(w)) {
    auto* box = static_cast<QCheckBox*>(qt);
    box->setText(Q(check->GetTitle()));
    box->setChecked(check->GetCheckState() != 0);
  } else if (auto* button = dynamic_cast<ZEMVidCtlButton*>(w)) {
    auto* push = static_cast<QAbstractButton*>(qt);
    push->setText(Q(button->GetTitle()));
    const QIcon icon = ButtonIcon(button);
    push->setIcon(icon);
    int iw = 0, ih = 0;
    button->GetIconDimension(iw, ih);
    // Without a dimension of its own a texture is drawn at its size.
    QSize size(iw, ih);
    // With a dimension of 0 by 0 and a 32 by 32 texture the icon is drawn at 32 by 32. Without a
    // usable size the style's own icon size stays.
    if ((iw <= 0 || ih <= 0) && !icon.availableSizes().isEmpty()) size = icon.availableSizes().first();
    if (size.isValid() && !size.isEmpty()) push->setIconSize(size);
    if (push->isCheckable()) push->setChecked(button->GetCheckState() != 0);
  } else if (auto* editor = dynamic_cast<ZEMVidCtlLineEditor*>(w)) {
    auto* line = static_cast<QLineEdit*>(qt);
    line->setReadOnly(editor->GetReadOnlyFlag() != 0);
    // A host limit of 0 or less means no limit of its own; 32767 is QLineEdit's default.
    line->setMaxLength(editor->GetMaxLength() > 0 ? editor->GetMaxLength() : 32767);
    if (editor->GetMaxLength() > 0 && editor->GetMaxLength() <= kShortEditor) {
      // A field for a few characters is as wide as they are, not as a text editor.
      QStyleOptionFrame option;
      option.initFrom(line);
      // One character more than the limit leaves room for the cursor: a limit of 4 measures five
      // zeros. The style then adds its frame and margins. The host's minimum width still wins if
      // it is larger.
      const QSize text(line->fontMetrics().horizontalAdvance(QString(editor->GetMaxLength() + 1, u'0')),
                       line->fontMetrics().height());
      const int wide = line->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, line).width();
      line->setMaximumWidth(std::max(wide, mw));
      line->setSizePolicy(QSizePolicy::Preferred, line->sizePolicy().verticalPolicy());
    }
    if (ZEMVidIntValidator* v = editor->GetValidator()) {
      // An existing integer validator is kept and just given the new range, so repeated refreshes
      // do not pile up validators on the line.
      auto* qv = qobject_cast<QIntValidator*>(const_cast<QValidator*>(line->validator()));
      if (!qv) {
        qv = new QIntValidator(line);
        line->setValidator(qv);
      }
      qv->setRange(v->GetMinimum(), v->GetMaximum());
    } else if (line->validator()) {
      line->setValidator(nullptr);
    }
    // setText moves the cursor to the end, so it is skipped when the text already agrees, as when
    // the host echoes what the user types.
    if (line->text() != Q(editor->GetText())) line->setText(Q(editor->GetText()));
  } else if (auto* label = dynamic_cast<ZEMVidGPLabel*>(w)) {
    auto* text = static_cast<QLabel*>(qt);
    text->setText(Q(label->GetText()));
    // As tall as the fields beside it, its text centred: a label lines up with its field. A
    // blank label is a spacer and keeps the height of a line of text.
    const bool blank = text->text().trimmed().isEmpty();
    // With a host minimum of 0 and fields 24 pixels high, a label with text gets 24 and a blank
    // one 0, leaving it at its natural height.
    text->setMinimumHeight(blank ? mh : std::max(mh, FieldHeight()));
    // A longer text (a count line with its hidden matches) is read whole: the window grows.
    // The containers up to the window hold their size hints until the loop's next layout
    // pass: they are told now.
    for (QWidget* up = text; up && up != this; up = up->parentWidget()) up->updateGeometry();
    growToFit();
  }
}

// Widens or heightens the window to its size hint without shrinking it to the hint: at 300 by 200
// with a hint of 420 by 180 it becomes 420 by 200. The screen's available area is the upper limit.
// A window not yet shown is left alone.
void ZEMQtDialogWindow::growToFit() {
  if (!isVisible() || !layout()) return;
  // Recomputes the layout now; otherwise sizeHint could still give the value from before the text
  // changed.
  layout()->activate();
  QSize wanted = size().expandedTo(sizeHint());
  if (const QScreen* at = screen()) wanted = wanted.boundedTo(at->availableGeometry().size());
  if (wanted != size()) resize(wanted);
}

// With lines false the items stay and only the selection, the list length and the text are brought
// up to date. Unlike children, lines are counted from 0.
void ZEMQtDialogWindow::refreshCombo(ZEMVidWidget* w, QWidget* qt, bool lines) {
  auto* combo = static_cast<ZEMVidCtlSimpleCombo*>(w);
  auto* box = static_cast<QComboBox*>(qt);
  const QSignalBlocker block(box);
  if (lines) {
    box->clear();
    int iw = 0, ih = 0;
    combo->GetImageDimension(iw, ih);
    if (iw > 0 && ih > 0) box->setIconSize(QSize(iw, ih));
    for (int i = 0; i < combo->GetLineCount(); ++i) {
      ZEMUnicodeString text;
      combo->GetLine(i, text);
      box->addItem(ZEMQtResources::Icon(combo->GetLineImage(i).CastToCharPtr()), Q(text));
      if (combo->GetLineFlag(i) == 1) {
        QFont font = box->font();
        font.setBold(true);
        box->setItemData(i, font, Qt::FontRole);
      }
    }
  }
  box->setMaxVisibleItems(combo->GetMaxVisibleItems() > 0 ? combo->GetMaxVisibleItems() : 10);
  // Set after the lines are filled, because adding items to an empty box makes Qt select the first
  // one.
  box->setCurrentIndex(combo->GetSelectedIndex());
  if (combo->IsEditable()) {
    if (!combo->GetAutoCompletionEnabledFlag()) box->setCompleter(nullptr);
    // Comes after setCurrentIndex, which can put the selected line's text in the editor; the
    // host's text may match no line. Equal text is left alone to keep the cursor in place.
    if (box->currentText() != Q(combo->GetText())) box->setEditText(Q(combo->GetText()));
  }
}

// Brings the button box in line with the host's bit set: buttons whose bit is gone are removed,
// missing ones are created, and those that stay keep their object and get their enabled state
// again. A window that is not a dialog counts as 0, which empties and hides the box.
void ZEMQtDialogWindow::refreshButtons() {
  const int shown = _pDialog ? _pDialog->GetStandardButtons() : 0;
  for (const StandardButton& s : kStandardButtons) {
    QPushButton* button = standardButton(s.host);
    if (!(shown & s.host)) {
      if (button) {
        _pButtonBox->removeButton(button);
        // removeButton leaves the button alive and unowned by the box. It is deleted later because
        // its own click may have led here.
        button->deleteLater();
        _Buttons.erase(s.host);
      }
      continue;
    }
    if (!button) {
      button = s.qt != QDialogButtonBox::NoButton
                   ? _pButtonBox->addButton(s.qt)
                   : _pButtonBox->addButton(ZEMQtResources::Text("ZEMDeskHost", "Button.Close", s.text), s.role);
      button->setAutoDefault(false);
      button->setDefault(false);
      // The host value in hexadecimal: 32 gives StandardButton_0x20.
      button->setObjectName(QStringLiteral("StandardButton_0x%1").arg(s.host, 0, 16));
      const int host = s.host;
      // Each button reports its own host value; the box's accepted and rejected signals are not
      // used.
      connect(button, &QPushButton::clicked, this, [this, host] {
        if (!_pDialog) return;
        ZEMVidFraDialog* dialog = _pDialog;
        // Apply can search a large tree: the front-end shows it busy before it starts.
        std::optional<ZEMProgress> busy;
        if (host == ZEMVidFraDialog::Apply)
          busy.emplace(ZEMUnicodeString(ZEMQtResources::Text("ZEMDeskHost", "Progress.Apply", "Applying")), 0);
        act(dialog, A::Make("button", {A::Text(ZEMUnicodeString(dialog->GetName())), A::Number(host)}),
            [dialog, host] { return dialog->UserClickButton(host); });
      });
      _Buttons[s.host] = button;
    }
    // Reached only when a bit of shown is set, which implies that _pDialog is not null.
    button->setEnabled(_pDialog->GetButtonEnableFlag(s.host) != 0);
  }
  _pButtonBox->setVisible(shown != 0);
}

// The way from user input to the host. userActing goes out first, while the target is still there
// to be looked up; its argument is null when the target has no entry in the map.
HRESULT ZEMQtDialogWindow::act(ZEMVidWidget* target, const ZEMRecord::Entry& entry,
                               const std::function<HRESULT()>& action) {
  QPointer<ZEMQtDialogWindow> self(this);
  emit userActing(widgetFor(target));
  const HRESULT rc = A::Run(entry, action);
  // A refused input leaves the host as it was: the Qt widget shows the host's state again.
  if (self && FAILED(rc) && alive(target) && target != _pHost) refresh(target);
  return rc;
}

// For the host window, a change that is neither Buttons nor Layout goes to applyWindowFlags, which
// also sets the title. For a widget inside, a layout change rebuilds the whole content, since its
// children may be different ones.
void ZEMQtDialogWindow::OnPropertyChanged(ZEMVidWidget* widget, const char* property) {
  const QString p = QString::fromUtf8(property);
  if (widget == _pHost && _pHost) {
    if (p == ZEMVidProperty::Buttons) refreshButtons();
    else if (p == ZEMVidProperty::Layout) scheduleRebuild();
    else applyWindowFlags();
    return;
  }
  if (!_Widgets.contains(widget)) return;
  if (p == ZEMVidProperty::Layout) {
    scheduleRebuild();
    return;
  }
  // A changed selection or text does not need the lines filled again. The three properties
  // excluded here are applied by refresh, not by refreshCombo.
  if (dynamic_cast<ZEMVidCtlSimpleCombo*>(widget) && p != ZEMVidProperty::Enabled &&
      p != ZEMVidProperty::Tooltip && p != ZEMVidProperty::MinimumDimension) {
    refreshCombo(widget, _Widgets.value(widget), false);
    return;
  }
  refresh(widget);
}

void ZEMQtDialogWindow::OnLinesChanged(ZEMVidWidget* widget) {
  if (QWidget* qt = _Widgets.value(widget)) refreshCombo(widget, qt, true);
}

// hide() sends no close event, so a window hidden by the host does not come back to it as
// UserClose.
void ZEMQtDialogWindow::OnShownHidden(ZEMVidWidget* widget, bool visible) {
  if (widget == _pHost && _pHost) {
    if (visible) {
      show();
      raise();
    } else {
      hide();
    }
    return;
  }
  if (QWidget* qt = _Widgets.value(widget)) qt->setHidden(!visible);
}

void ZEMQtDialogWindow::OnDestroyed(ZEMVidWidget* widget) {
  if (widget != _pHost) {
    _Widgets.remove(widget);
    return;
  }
  // Both pointers are cleared before hiding, so events delivered until the deferred deletion find
  // no host. A pending rebuild then stops after dropping the content.
  _pHost = nullptr;
  _pDialog = nullptr;
  _Widgets.clear();
  ZEMVidObserver::Detach(this);
  hide();
  deleteLater();
}

// Escape without modifiers goes to the host dialog and does not reach QDialog, which would treat
// it as a rejection. In a window that is not a dialog the key is swallowed.
void ZEMQtDialogWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (ZEMVidFraDialog* dialog = _pDialog)
      act(dialog, A::Make("escape", {A::Text(ZEMUnicodeString(dialog->GetName()))}),
          [dialog] { return dialog->UserPressEscape(); });
    return;
  }
  QDialog::keyPressEvent(event);
}

void ZEMQtDialogWindow::closeEvent(QCloseEvent* event) {
  // The title-bar close button: the host decides; it hides the window when it agrees.
  event->ignore();
  if (ZEMVidFraWindow* window = _pHost)
    act(window, A::Make("close", {A::Text(ZEMUnicodeString(window->GetName()))}),
        [window] { return window->UserClose(); });
  else
    event->accept();
}

void ZEMQtDialogWindow::reject() {
  // QDialog's own rejections (Escape handled above) would hide the window behind the host's
  // back: the host's state is the only source of visibility.
}
