// The desktop host watches the open file: a change on disk offers Reload, which reads the
// file again and keeps what the user expanded and selected where it still exists.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <cstdio>

#include "app/desk/ZEMDeskFileWatcher.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMPathElement.h"
#include "tests/qt/ZEMDeskWindowFixture.h"

namespace {

// Bike (expanded) > Frame > Fork > Blade ; Wheel > Rim, Valve
const char* kBike = R"({"format": "selectunder-structure", "version": 1, "document": "Bike",
  "types": [{"name": "BikePart", "display": "Part", "super": "PLMCoreReference"}],
  "root": {"label": "Bike", "reference": {"type": "BikePart", "attrs": {}}, "expanded": true,
           "children": [{"label": "Frame", "children": [{"label": "Fork", "children": [{"label": "Blade"}]}]},
                        {"label": "Wheel", "children": [{"label": "Rim"}, {"label": "%VALVE%"}]}]}})";

// The constant template is copied before the replacement, so each call starts from the same text.
// Two results differ in one label only, which makes the valve's path the single one that can
// vanish in a reload.
QByteArray Bike(const char* valve) { return QByteArray(kBike).replace("%VALVE%", valve); }

class DeskReload : public ZEMDeskWindowTest {
 protected:
  DeskReload() : ZEMDeskWindowTest(kBikeWithValve.constData(), "bike.json") {}
  // Static because the base class constructor takes these bytes, and a non-static member would not
  // be constructed yet at that point.
  static inline const QByteArray kBikeWithValve = Bike("Valve");

  QString FilePath() const { return _Dir.filePath(QStringLiteral("bike.json")); }
  // The row of a label path below the root ("Bike/Wheel/Rim"), or an invalid index.
  QModelIndex Row(const QString& path) const {
    // An invalid index stands for the tree's root, so the first label is looked up among the
    // top-level rows.
    QModelIndex at;
    for (const QString& label : path.split(u'/')) {
      QModelIndex found;
      // The first match wins among siblings with equal labels. Only children the model already
      // counts are found; nothing here fetches more.
      for (int r = 0; r < Model()->rowCount(at) && !found.isValid(); ++r)
        if (Model()->index(r, 0, at).data().toString() == label) found = Model()->index(r, 0, at);
      if (!found.isValid()) return {};
      at = found;
    }
    return at;
  }
  // Walks from each selected row up to the top, putting labels in front, so Fork gives
  // "Bike/Frame/Fork". Sorting makes the result independent of the order of selection.
  QStringList SelectedRows() const {
    QStringList out;
    for (const QModelIndex& i : Tree()->selectionModel()->selectedRows()) {
      QStringList labels;
      for (QModelIndex p = i; p.isValid(); p = p.parent()) labels.prepend(p.data().toString());
      out << labels.join(u'/');
    }
    out.sort();
    return out;
  }
  // The host's selection as label paths below the document.
  QStringList Selected() const {
    QStringList out;
    for (int i = 1; i <= CSO()->GetSize(); ++i) {
      auto path = ZEMQueryVar<ZEMPathElement>(CSO()->GetElement(i));
      QStringList labels;
      // Starts at 1 to skip the document itself: a path of four elements ending at Fork gives the
      // three labels Bike, Frame and Fork.
      for (int e = 1; path && e < path->GetSize(); ++e) {
        auto nav = ZEMQueryVar<ZEMINavigateObject>((*path)[e]);
        std::unique_ptr<ZEMListValZEMUnicodeString> texts(nav ? nav->ListNodeTexts() : nullptr);
        // A node without text adds an empty label instead of being skipped, so the path keeps its
        // depth.
        labels << (texts && texts->Size() ? (*texts)[1].Qt() : QString());
      }
      out << labels.join(u'/');
    }
    out.sort();
    return out;
  }
  // A path that does not exist gives an invalid index and so reads as not expanded.
  bool Expanded(const QString& path) const { return Tree()->isExpanded(Row(path)); }
};

TEST_F(DeskReload, AChangedFileOffersReloadWhichKeepsTheExpandedNodesAndTheSelection) {
  QAction* reload = _pWindow->reloadAction();
  EXPECT_TRUE(reload->isEnabled()) << "the structure comes from a file";
  EXPECT_EQ(reload->shortcut(), QKeySequence(QKeySequence::Refresh));
  EXPECT_FALSE(_pWindow->isReloadOffered());

  // Parents are expanded before their children, because Row must find each level listed.
  Tree()->expand(Row("Bike/Frame"));
  Tree()->expand(Row("Bike/Frame/Fork"));
  Tree()->expand(Row("Bike/Wheel"));
  ClickIndex(Row("Bike/Frame/Fork"));
  ClickIndex(Row("Bike/Wheel/Valve"), Qt::ControlModifier);
  ASSERT_EQ(SelectedRows(), (QStringList{"Bike/Frame/Fork", "Bike/Wheel/Valve"}));
  // Leaves a selected node below a collapsed one, so expansion and selection have to be restored
  // independently.
  Tree()->collapse(Row("Bike/Wheel"));

  // Written in place: the valve has another label now.
  {
    // The inner block closes the file, which flushes the new text before the wait begins.
    QFile f(FilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bike("Valve stem"));
  }
  QTRY_VERIFY_WITH_TIMEOUT(_pWindow->isReloadOffered(), 5000);
  EXPECT_TRUE(_pWindow->reloadBar()->isVisible());
  auto* text = _pWindow->reloadBar()->findChild<QLabel*>(QStringLiteral("ReloadText"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "bike.json changed on disk.");
  EXPECT_TRUE(Row("Bike/Wheel/Valve").isValid()) << "nothing is read before the user asks";

  auto* button = _pWindow->reloadBar()->findChild<QPushButton*>(QStringLiteral("ReloadButton"));
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(_pWindow->isReloadOffered());
  EXPECT_TRUE(Expanded("Bike/Frame"));
  EXPECT_TRUE(Expanded("Bike/Frame/Fork"));
  EXPECT_FALSE(Expanded("Bike/Wheel")) << "collapsed before the change, collapsed after";
  EXPECT_EQ(Selected(), QStringList{"Bike/Frame/Fork"}) << "the valve's path is gone";
  EXPECT_EQ(SelectedRows(), QStringList{"Bike/Frame/Fork"});
  // Of the nodes expanded or selected before, Bike, Frame and Fork are found again; only
  // Bike/Wheel/Valve is missing, hence 1.
  EXPECT_EQ(_pWindow->statusBar()->currentMessage(),
            "Reloaded; 1 expanded or selected node(s) no longer exist");
  Tree()->expand(Row("Bike/Wheel"));
  EXPECT_TRUE(Row("Bike/Wheel/Valve stem").isValid()) << "read again";
  // Control adds the rim to the fork already selected. Collapsing the wheel next hides it for the
  // second reload.
  ClickIndex(Row("Bike/Wheel/Rim"), Qt::ControlModifier);
  Tree()->collapse(Row("Bike/Wheel"));

  // Another file of the folder changing is no change of the structure.
  {
    QFile other(_Dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("x");
  }
  // An offer that must not come cannot be polled for, so the full debounce time plus a margin has
  // to pass first.
  QTest::qWait(ZEMDeskFileWatcher::DebounceMs + 300);
  EXPECT_FALSE(_pWindow->isReloadOffered());

  // An editor's save: a new file renamed over the open one. The watch follows it.
  {
    QFile f(_Dir.filePath(QStringLiteral("bike.json.new")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bike("Valve"));
  }
  // The plain rename replaces an existing target, whereas QFile::rename refuses to when the new
  // name is taken.
  ASSERT_EQ(::rename(_Dir.filePath(QStringLiteral("bike.json.new")).toLocal8Bit().constData(),
                     FilePath().toLocal8Bit().constData()),
            0);
  QTRY_VERIFY_WITH_TIMEOUT(_pWindow->isReloadOffered(), 5000);
  reload->trigger();
  EXPECT_FALSE(_pWindow->isReloadOffered());
  // Selected reads the host's selection rather than the tree's, so it can report the rim while its
  // row is hidden.
  EXPECT_EQ(Selected(), (QStringList{"Bike/Frame/Fork", "Bike/Wheel/Rim"}))
      << "the rim below the collapsed wheel is kept selected";
  Tree()->expand(Row("Bike/Wheel"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Row("Bike/Wheel/Valve").isValid());
  EXPECT_EQ(SelectedRows(), (QStringList{"Bike/Frame/Fork", "Bike/Wheel/Rim"})) << "shown selected once listed";

  // The file goes: the bar says so, and a reload of nothing leaves the structure shown.
  ASSERT_TRUE(QFile::remove(FilePath()));
  QTRY_VERIFY_WITH_TIMEOUT(_pWindow->isReloadOffered(), 5000);
  EXPECT_EQ(text->text(), "bike.json was removed or renamed on disk.");
  QString error;
  // Called directly rather than through the action, to get the result and the error text.
  EXPECT_FALSE(_pWindow->reload(error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(Row("Bike/Wheel/Valve").isValid()) << "the structure shown stays";
}

}  // namespace
