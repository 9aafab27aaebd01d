#pragma once
// The frame window base: a caption, a menu bar built from a menu table, accelerators, and a
// client area whose content the derived window paints.  Command ids and window messages reach
// the derived window through a response table (commands) and virtual handlers (messages), in the
// shapes of the classic desktop messages: virtual-key codes, mouse key-state bits, client pixels.
//
// The busy gate: every handler runs inside a BusyScope.  Events that arrive while a handler runs
// (they can only arrive at its poll points) do not re-enter: commands, accelerators and timer
// ticks are held back (dropped and counted), key and mouse presses go to EvWhileBusy and are
// queued for KeyWasPressed.
//
// Keys of the menus and accelerators, as on the desktop the menus come from: a key of the
// accelerator table wins over a menu mnemonic (Alt+G reaches its command even though a menu title
// underlines the G); Alt and a letter that no accelerator takes opens the first menu-bar entry
// that underlines that letter; F10, or Alt pressed and released alone, reaches the menu bar.
// Menu texts show a literal '&' as '&' (only '&' before a letter or digit marks the underlined
// letter) and their shortcut hints ("^L", "alt-G") right-aligned in the desktop's form.
//
// Drawing: the client area keeps a backing image.  Invalidate() makes the next paint call
// Paint() on the whole image; drawing outside the paint cycle (ClientDC) goes into the same image
// and stays visible until the next Invalidate.
//
// Thread: the GUI thread only.

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/menu_table.h"
#include "platform/qt/dc.h"

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;

namespace platform {

class ClientWidget;

class FrameWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit FrameWindow(const std::string& caption, QWidget* parent = nullptr);
  ~FrameWindow() override;

  // Response table.
  using Handler = std::function<void()>;
  void BindCommand(int id, Handler handler);
  void UnbindCommand(int id);
  bool HasCommand(int id) const;
  std::vector<int> BoundCommands() const;
  // Sends a command as the menu or an accelerator does.  Returns whether a handler ran; a command
  // without a handler or one sent while busy does nothing.
  bool SendCommand(int id);
  int HeldBackCount() const { return heldBack_; }

  // Menus.  A command may appear in several places of a menu: check marks, enabled states and
  // deletion apply to every copy, and every copy sends the command.
  void SetMenuTable(const MenuTable& table);
  MenuTable MenuModel() const;  // the current menu, popups and items in order, texts as given
  bool HasMenuItem(int id) const;
  std::string MenuItemText(int id) const;  // as given in the table
  void CheckMenuItem(int id, bool checked);
  bool IsMenuItemChecked(int id) const;
  void EnableMenuItem(int id, bool enabled);
  bool IsMenuItemEnabled(int id) const;
  // Inserts a new item before the (first) item beforeId, in the same popup.  Returns false when
  // beforeId is not in the menu.
  bool InsertMenuItem(int beforeId, int id, const std::string& text);
  bool DeleteMenuItem(int id);  // every copy
  QAction* ActionFor(int id) const;  // the first copy
  std::vector<QAction*> ActionsFor(int id) const;
  // The text a menu shows for a text of the table: a literal '&' doubled for Qt, a shortcut hint
  // after a tab (or a trailing " ^R") in the desktop's form ("Ctrl+R", "Alt+G").
  static QString MenuDisplayText(const std::string& text);

  // Accelerators.
  void SetAccelerators(const AccelTable& table);
  const AccelTable& Accelerators() const { return accelerators_; }
  // Looks a key up in the accelerator table and sends its command.
  bool TranslateAccelerator(int virtualKey, unsigned modifiers);

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetIcons(const QIcon& small, const QIcon& large);

  // Client area.
  QSize ClientSize() const;
  void Invalidate();
  bool IsInvalid() const { return invalid_; }
  // Paints now what is pending and returns a copy of the client image.
  QImage RenderClient();
  QImage& BackingImage();
  // A DC onto the backing image for drawing outside the paint cycle.  The screen shows the
  // drawing when the DC ends.
  class ClientDC {
   public:
    explicit ClientDC(FrameWindow& window, std::vector<Primitive>* log = nullptr);
    ~ClientDC();
    DC& dc() { return *dc_; }
    DC* operator->() { return dc_.get(); }
   private:
    FrameWindow& window_;
    QPainter painter_;
    std::unique_ptr<DC> dc_;
  };

  // Timers.
  void SetTimer(unsigned id, int milliseconds);
  void KillTimer(unsigned id);
  bool HasTimer(unsigned id) const;
  // Delivers a tick as the timer would (tests).
  void FireTimer(unsigned id);

  void DragAcceptFiles(bool accept);

  // Delivery of input as the window receives it, through the busy gate.  The Qt events end here;
  // tests may call them directly.
  void DeliverKeyDown(int virtualKey, char character, unsigned repeatCount = 1);
  void DeliverKeyUp(int virtualKey);
  enum class MouseEvent { LeftDown, LeftUp, LeftDouble, RightDown, RightUp, RightDouble, Move };
  void DeliverMouse(MouseEvent event, unsigned modKeys, QPoint point);
  void DeliverDropFiles(const std::vector<std::string>& files);

 protected:
  virtual void Paint(DC& dc, bool erase, const QRect& rect) {}
  virtual void EvKeyDown(unsigned key, unsigned repeatCount, unsigned flags) {}
  virtual void EvKeyUp(unsigned key, unsigned repeatCount, unsigned flags) {}
  virtual void EvChar(unsigned character, unsigned repeatCount, unsigned flags) {}
  virtual void EvLButtonDown(unsigned modKeys, QPoint point) {}
  virtual void EvLButtonUp(unsigned modKeys, QPoint point) {}
  virtual void EvLButtonDblClk(unsigned modKeys, QPoint point) {}
  virtual void EvRButtonDown(unsigned modKeys, QPoint point) {}
  virtual void EvRButtonUp(unsigned modKeys, QPoint point) {}
  virtual void EvRButtonDblClk(unsigned modKeys, QPoint point) {}
  virtual void EvMouseMove(unsigned modKeys, QPoint point) {}
  virtual void EvSize(unsigned sizeType, QSize size) {}
  virtual void EvTimer(unsigned id) {}
  virtual void EvDropFiles(const std::vector<std::string>& files) {}
  // A menu item was highlighted (0: the menu closed).
  virtual void EvMenuSelect(int id) {}
  // F1 was pressed on a highlighted menu item.
  virtual void EvMenuHelpKey(int id) {}
  // A key or mouse press arrived while a handler was busy; the default asks it to stop.
  virtual void EvWhileBusy();
  // Whether the window may close; the default says yes.
  virtual bool CanClose() { return true; }

  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class ClientWidget;
  template <class F>
  void runGated(F&& f);
  void paintClient(QPainter& painter, const QRect& rect);
  void ensureBacking();
  void buildMenu(const MenuTable& table);
  void clientResized(QSize size);
  void dragEnter(class QDragEnterEvent* e);
  void drop(class QDropEvent* e);
  QMenu* popupOf(const QAction* action) const;
  QAction* makeAction(int id, const std::string& text);
  // Keys that the window takes before Qt's shortcuts: accelerators, menu-bar mnemonics, F10.
  // With dispatch false only tells whether it would take the key.
  bool takeMenuKey(const QKeyEvent* key, bool dispatch);
  QAction* menuBarEntryFor(QChar letter) const;
  static void setActionChecked(QAction* action, bool checked);

  ClientWidget* client_ = nullptr;
  QImage backing_;
  bool invalid_ = true;
  std::map<int, Handler> handlers_;
  std::multimap<int, QAction*> actions_;  // every copy of every command, in menu order
  std::vector<QMenu*> menus_;
  AccelTable accelerators_;
  std::map<unsigned, QTimer*> timers_;
  int heldBack_ = 0;
  int highlighted_ = 0;
};

// Translations between Qt keys and virtual-key codes.
int VirtualKeyFromQt(int qtKey);
int QtKeyFromVirtualKey(int virtualKey);

}  // namespace platform
