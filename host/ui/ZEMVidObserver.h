#pragma once
// The one interface through which a front-end follows the widget model. Every change of a
// widget's state reaches the attached observers, nested in the call that made it: a property
// (by name, see the Property names below), the lines of a combo, the visibility, the end.
// Observers are borrowed: a front-end detaches itself before it goes away.
class ZEMVidWidget;

class ZEMVidObserver {
 public:
  virtual ~ZEMVidObserver() = default;
  virtual void OnPropertyChanged(ZEMVidWidget* widget, const char* property) = 0;
  virtual void OnLinesChanged(ZEMVidWidget* widget) = 0;
  virtual void OnShownHidden(ZEMVidWidget* widget, bool visible) = 0;
  // Called from the widget's destructor: the widget must not be called back.
  virtual void OnDestroyed(ZEMVidWidget* widget) = 0;

  static void Attach(ZEMVidObserver* observer);
  static void Detach(ZEMVidObserver* observer);

  // Used by the widgets to reach every attached observer.
  static void NotifyPropertyChanged(ZEMVidWidget* widget, const char* property);
  static void NotifyLinesChanged(ZEMVidWidget* widget);
  static void NotifyShownHidden(ZEMVidWidget* widget, bool visible);
  static void NotifyDestroyed(ZEMVidWidget* widget);
};

// Property names passed to OnPropertyChanged.
namespace ZEMVidProperty {
inline constexpr const char* Enabled = "Enabled";
inline constexpr const char* Text = "Text";
inline constexpr const char* Title = "Title";
inline constexpr const char* Tooltip = "Tooltip";
inline constexpr const char* SelectedIndex = "SelectedIndex";
inline constexpr const char* CheckState = "CheckState";
inline constexpr const char* Icon = "Icon";
inline constexpr const char* MinimumDimension = "MinimumDimension";
inline constexpr const char* MaxVisibleItems = "MaxVisibleItems";
inline constexpr const char* Layout = "Layout";      // children or their placement
inline constexpr const char* Flags = "Flags";        // window or editor flags
inline constexpr const char* Buttons = "Buttons";    // standard buttons, their enabled state
inline constexpr const char* Validator = "Validator";
inline constexpr const char* Date = "Date";
}  // namespace ZEMVidProperty
