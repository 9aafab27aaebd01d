#pragma once
// The frame window base: a caption, a menu bar built from a menu table, accelerators, and a
// client area whose content the derived window paints.  Command ids and window messages reach
// the derived window through a response table (commands) and virtual handlers (messages), in the
// shapes of the classic desktop messages: virtual-key codes, mouse key-state bits, client pixels.
//
// The busy gate: every handler runs inside a BusyScope.  Input that arrives while a handler runs
// (it can only arrive at the handler's poll points) never re-enters:
// - while a computation is busy (IsComputing: Run, Fit, bComputing), every key and click, an
//   accelerator included, only goes to EvWhileBusy, which raises the stop request; menu commands
//   and timer ticks are held back (dropped and counted);
// - while any other handler runs (a button flash, a marker slide, a dialog's handler), keys,
//   clicks, moves, accelerators, menu commands and dropped files wait and are delivered, in order,
//   when the outermost handler has returned; timer ticks are held back;
// - either way a key is offered to the handler's polls (KeyWasPressed, GetPressedChar); a key that
//   a poll took is not delivered again, and keys no poll took are forgotten when the outermost
//   handler ends.
// A handler's own SendCommand runs the command at once, nested; PostCommand runs it after the
// current handler.
//
// Keys of the menus and accelerators, as on the desktop the menus come from: a key of the
// accelerator table wins over a menu mnemonic (Alt+G reaches its command even though a menu title
// underlines the G); Alt and a letter that no accelerator takes opens the first menu-bar entry
// that underlines that letter; F10, or Alt pressed and released alone, reaches the menu bar.
// Menu texts show a literal '&' as '&' (only '&' before a letter or digit marks the underlined
// letter) and their shortcut hints ("^L", "alt-G") right-aligned in the desktop's form.
//
// Drawing: the client area keeps a backing image at the screen's device pixel ratio; all drawing
// uses logical (client) coordinates.  Invalidate(erase, rect) makes the next paint call Paint() on
// that rectangle; drawing outside the paint cycle (ClientDC) goes into the same image and stays
// visible until it is painted over.  The window keeps one painter on its image: Paint and every
// ClientDC share it, each with its own state, so DCs nest (a ClientDC inside Paint or inside
// another ClientDC) and a ClientDC may even stay open across events.  The image is never
// reallocated while a DC lives: a resize meanwhile takes effect when the last DC has ended.
// Still, the rule for drawing code is: no DC lives across a poll or an event; drawing routines
// take the platform::DC& they draw on.
//
// Thread: the GUI thread only.

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/cursors.h"
#include "platform/core/menu_table.h"
#include "platform/qt/dc.h"

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;

namespace platform {

class ClientWidget;

class FrameWindow : public QMainWindow, public DrawingSurface {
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
  // Runs a command's handler.  Called by a handler, the command runs at once (nested); arriving
  // at a poll point (a menu pick during a handler) it goes through the busy gate.  Returns whether
  // a handler ran; a command without a handler does nothing.
  bool SendCommand(int id);
  // Runs the command after the current handler has returned; when no handler runs, from the
  // event loop.
  void PostCommand(int id);
  // Commands and timer ticks that the busy gate dropped.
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
  bool DeleteMenuItem(int id);       // every copy
  QAction* ActionFor(int id) const;  // the first copy
  std::vector<QAction*> ActionsFor(int id) const;
  // The text a menu shows for a text of the table: a literal '&' doubled for Qt, a shortcut hint
  // after a tab (or a trailing " ^R") in the desktop's form ("Ctrl+R", "Alt+G").
  static QString MenuDisplayText(const std::string& text);

  // Accelerators.
  void SetAccelerators(const AccelTable& table);
  const AccelTable& Accelerators() const { return accelerators_; }
  // Looks a key up in the accelerator table and sends its command (through the busy gate: during
  // a computation the key raises the stop request, during another handler the command waits).
  // Returns whether the key is an accelerator.
  bool TranslateAccelerator(int virtualKey, unsigned modifiers);

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetIcons(const QIcon& small, const QIcon& large);

  // Client area.
  QSize ClientSize() const override;
  // Resizes the window so that the client area has exactly this size (shown or not).
  void SetClientSize(int width, int height);
  // Asks for a paint of the rectangle (an empty one: the whole client area); with erase the
  // rectangle is filled white first.  Requests add up until the paint.
  void Invalidate(bool erase = true, const QRect& rect = QRect());
  bool IsInvalid() const { return invalid_; }
  // Paints now what is pending and returns a copy of the client image (in device pixels, with its
  // device pixel ratio).
  QImage RenderClient();
  // Paints now what is pending, as the first drawing outside the paint would: what the paint
  // changes then comes before the caller's drawing instead of inside it.
  void PaintPending();
  QImage& BackingImage();
  // Shows the drawn pixels on the screen now, without waiting for the event loop.
  void Flush();
  // The ratio of device pixels to client pixels of the backing image: the screen's, unless a
  // test overrides it (0 restores the screen's).
  double DevicePixelRatio() const;
  void OverrideDevicePixelRatio(double ratio);
  // The pixels of a client rectangle, and putting them back (also while DCs live).
  QImage SavePixels(const QRect& rect) override;
  void RestorePixels(const QImage& saved, QPoint topLeft) override;
  // Drawing outside the paint cycle through a ClientDC for the length of draw (DrawingSurface).
  void Draw(const std::function<void(DC&)>& draw) override;
  // Every primitive that Paint and the ClientDCs draw is appended here (null: none).
  void SetDrawLog(std::vector<Primitive>* log) { drawLog_ = log; }
  // Every call of Paint is appended here with its erase flag and rectangle (null: none).
  struct PaintCall {
    bool erase;
    QRect rect;
  };
  void SetPaintLog(std::vector<PaintCall>* log) { paintLog_ = log; }
  // The log set by SetDrawLog (null: none); recordings played into the window append to it too.
  std::vector<Primitive>* DrawLog() const { return drawLog_; }
  // The defaults of the window's DCs (Paint's and the ClientDCs): an opaque white text background
  // and WindowFont().
  static void SetWindowDCDefaults(DC& dc);
  // The window DCs' font: fixed pitch, 16 units high.
  static FontSpec WindowFont();
  // A DC onto the backing image for drawing outside the paint cycle, with the window's DC
  // defaults.  The screen shows the drawing once the event loop runs, or at once with Flush().
  class ClientDC {
   public:
    explicit ClientDC(FrameWindow& window, std::vector<Primitive>* log = nullptr);
    ~ClientDC();
    ClientDC(const ClientDC&) = delete;
    ClientDC& operator=(const ClientDC&) = delete;
    DC& dc() { return *dc_; }
    DC* operator->() { return dc_.get(); }

   private:
    FrameWindow& window_;
    std::unique_ptr<DC> dc_;
  };

  // The cursor over the client area (platform/core/cursors.h sets it for any layer).
  void SetCursor(Cursor cursor) { platform::SetCursor(cursor); }
  Cursor CurrentCursor() const { return platform::CurrentCursor(); }

  // Timers.
  void SetTimer(unsigned id, int milliseconds);
  void KillTimer(unsigned id);
  bool HasTimer(unsigned id) const;
  // The period of a running timer in milliseconds; 0 when no timer has that id.
  int TimerInterval(unsigned id) const;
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
  // The keyboard modifiers (MK_SHIFT, MK_CONTROL) held at the key event being handled, as the
  // key handlers ask for them (Shift+Tab arrives as Tab with MK_SHIFT held).
  unsigned KeyModifiers() const { return keyModifiers_; }
  void SetKeyModifiers(unsigned modKeys) { keyModifiers_ = modKeys; }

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
  // Whether a computation is busy: input then only raises the stop request.  The default reads
  // bComputing; the main window adds its Run and Fit flags.
  virtual bool IsComputing() const;
  // A key or mouse press arrived while a computation was busy; the default asks it to stop.
  virtual void EvWhileBusy();
  // Whether the window may close; the default says yes.
  virtual bool CanClose() { return true; }

  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class ClientWidget;
  // Input that waits for the outermost handler to return; a key names its entry in the polled-key
  // queue (0: none), and is dropped when a poll took it.
  struct Deferred {
    std::function<void()> deliver;
    std::uint64_t polledKey = 0;
    bool isMove = false;
  };
  template <class F>
  void runGated(F&& f);
  void defer(std::function<void()> deliver, std::uint64_t polledKey = 0, bool isMove = false);
  void runDeferred(std::deque<Deferred> items);
  bool gateCommand(int id, int virtualKey);
  void openMenuBarEntry(QAction* entry);
  void paintClient(QPainter& painter, const QRect& rect);
  void ensureBacking();
  void paintPending();
  SharedPainter& beginDC();
  void endDC();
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
  bool eraseRequested_ = true;
  QRect invalidRect_;  // empty: the whole client area
  bool painting_ = false;
  std::unique_ptr<SharedPainter> painter_;  // while DCs live
  int liveDCs_ = 0;
  double dprOverride_ = 0;
  std::vector<Primitive>* drawLog_ = nullptr;
  std::vector<PaintCall>* paintLog_ = nullptr;
  std::deque<Deferred> deferred_;
  std::map<int, std::uint64_t> keyDownIds_;  // the polled-key entry of each key's last press
  unsigned keyModifiers_ = 0;
  CursorDisplay previousCursorDisplay_;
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
