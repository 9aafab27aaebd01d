#include "platform/qt/frame_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QtMath>

#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "platform/qt/paint_hold.h"

namespace platform {

namespace {

// ---- keys of the menu bar ----
// A menu bar with an entry highlighted and no menu open (a command placed directly on the bar, or
// a title whose menu Esc closed) takes these keys wherever the keyboard is, as desktop menu bars
// do: Left and Right move along the bar (opening a menu they reach), Down, Enter and Space open the
// menu or send the command, Esc leaves the bar.  Qt's own keyboard mode of the bar neither holds
// the keyboard when a menu's Left or Right reaches a command nor sends a command from the bar.

QMenuBar* BarOf(QMainWindow& w) { return qobject_cast<QMenuBar*>(w.menuWidget()); }

QAction* NextBarEntry(QMenuBar& bar, QAction* from, int step) {
  const QList<QAction*> entries = bar.actions();
  const int n = static_cast<int>(entries.size());
  const int at = static_cast<int>(entries.indexOf(from));
  if (n == 0 || at < 0) return nullptr;
  for (int k = 1; k <= n; ++k) {
    QAction* a = entries[((at + step * k) % n + n) % n];
    if (a->isVisible() && a->isEnabled() && !a->isSeparator()) return a;
  }
  return nullptr;
}

// No entry highlighted any more, the keyboard back with the client area.
void LeaveMenuBar(QMainWindow& w) {
  QMenuBar* bar = BarOf(w);
  if (!bar || !bar->activeAction()) return;
  bar->setActiveAction(nullptr);
  if (bar->hasFocus() && w.centralWidget()) w.centralWidget()->setFocus();
}

bool IsMenuBarKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Escape || key == Qt::Key_Down ||
         key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// Whether the bar has an entry highlighted and no menu is open.
bool MenuBarHighlighted(QMainWindow& w) {
  QMenuBar* bar = BarOf(w);
  return bar && bar->activeAction() && !QApplication::activePopupWidget();
}

bool NavigateMenuBar(QMainWindow& w, const QKeyEvent* key) {
  if (!MenuBarHighlighted(w)) return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  QMenuBar& bar = *BarOf(w);
  QAction* current = bar.activeAction();
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (QAction* next = NextBarEntry(bar, current, key->key() == Qt::Key_Right ? 1 : -1))
        bar.setActiveAction(next);  // a menu opens; a command is highlighted
      return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (current->menu()) {
        bar.setActiveAction(current);
      } else {
        LeaveMenuBar(w);
        if (current->isEnabled()) current->trigger();
      }
      return true;
    case Qt::Key_Escape:
      LeaveMenuBar(w);
      return true;
    default:
      return false;
  }
}

}  // namespace

// The client area: forwards its events to the frame window.
class ClientWidget : public QWidget {
 public:
  explicit ClientWidget(FrameWindow* owner) : QWidget(owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(100, 70);
  }

 protected:
  bool event(QEvent* e) override {
    // Before Qt's shortcuts (menu mnemonics among them) see a key, the window may take it.
    if (e->type() == QEvent::ShortcutOverride && MenuBarHighlighted(*owner_) &&
        IsMenuBarKey(static_cast<QKeyEvent*>(e)->key())) {
      e->accept();
      return true;
    }
    if (e->type() == QEvent::ShortcutOverride && owner_->takeMenuKey(static_cast<QKeyEvent*>(e), false)) {
      e->accept();
      return true;
    }
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    owner_->paintClient(p, e->rect());
  }
  void resizeEvent(QResizeEvent*) override { owner_->clientResized(size()); }
  static unsigned keyModKeys(Qt::KeyboardModifiers m) {
    unsigned k = 0;
    if (m & Qt::ShiftModifier) k |= MK_SHIFT;
    if (m & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (NavigateMenuBar(*owner_, e)) return;
    if (owner_->takeMenuKey(e, true)) return;
    int vk = VirtualKeyFromQt(e->key());
    const QString text = e->text();
    char ch = text.size() == 1 && text.at(0).unicode() < 128 ? static_cast<char>(text.at(0).unicode()) : 0;
    if (e->key() == Qt::Key_Backtab) {
      // Qt reports Shift+Tab as a key of its own; the handlers see Tab with Shift held.
      vk = VK_TAB;
      ch = '\t';
    }
    owner_->SetKeyModifiers(keyModKeys(e->modifiers()));
    if (vk == 0 && ch == 0) return QWidget::keyPressEvent(e);
    owner_->DeliverKeyDown(vk, ch, e->isAutoRepeat() ? 2 : 1);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (e->isAutoRepeat()) return;
    owner_->SetKeyModifiers(keyModKeys(e->modifiers()));
    owner_->DeliverKeyUp(e->key() == Qt::Key_Backtab ? VK_TAB : VirtualKeyFromQt(e->key()));
  }
  static unsigned modKeys(const QMouseEvent* e) {
    unsigned k = 0;
    if (e->buttons() & Qt::LeftButton) k |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) k |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) k |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) k |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
  }
  void mousePressEvent(QMouseEvent* e) override {
    using E = FrameWindow::MouseEvent;
    LeaveMenuBar(*owner_);
    if (e->button() == Qt::LeftButton) owner_->DeliverMouse(E::LeftDown, modKeys(e), e->position().toPoint());
    if (e->button() == Qt::RightButton)
      owner_->DeliverMouse(E::RightDown, modKeys(e), e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    using E = FrameWindow::MouseEvent;
    if (e->button() == Qt::LeftButton) owner_->DeliverMouse(E::LeftUp, modKeys(e), e->position().toPoint());
    if (e->button() == Qt::RightButton) owner_->DeliverMouse(E::RightUp, modKeys(e), e->position().toPoint());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    using E = FrameWindow::MouseEvent;
    if (e->button() == Qt::LeftButton)
      owner_->DeliverMouse(E::LeftDouble, modKeys(e), e->position().toPoint());
    if (e->button() == Qt::RightButton)
      owner_->DeliverMouse(E::RightDouble, modKeys(e), e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    owner_->DeliverMouse(FrameWindow::MouseEvent::Move, modKeys(e), e->position().toPoint());
  }
  void dragEnterEvent(QDragEnterEvent* e) override { owner_->dragEnter(e); }
  void dropEvent(QDropEvent* e) override { owner_->drop(e); }

 private:
  FrameWindow* owner_;
};

namespace {
Qt::CursorShape QtCursor(Cursor c) {
  switch (c) {
    case Cursor::Arrow:
      return Qt::ArrowCursor;
    case Cursor::Cross:
      return Qt::CrossCursor;
    case Cursor::Wait:
      return Qt::WaitCursor;
    case Cursor::SizeWE:
      return Qt::SizeHorCursor;
  }
  return Qt::ArrowCursor;
}
}  // namespace

FrameWindow::FrameWindow(const std::string& caption, QWidget* parent) : QMainWindow(parent) {
  client_ = new ClientWidget(this);
  setCentralWidget(client_);
  SetCaption(caption);
  resize(1000, 720);
  client_->setFocus();
  QPointer<ClientWidget> client(client_);
  previousCursorDisplay_ = SetCursorDisplay([client](Cursor c) {
    if (client) client->setCursor(QtCursor(c));
  });
  client_->setCursor(QtCursor(CurrentCursor()));
}

namespace {

// The holds of the windows that have one (platform/qt/paint_hold.h).
std::map<const FrameWindow*, std::function<bool()>>& PaintHolds() {
  static std::map<const FrameWindow*, std::function<bool()>> holds;
  return holds;
}

bool PaintHeld(const FrameWindow* window) {
  const auto& holds = PaintHolds();
  const auto it = holds.find(window);
  return it != holds.end() && it->second();
}

}  // namespace

void SetPaintHold(FrameWindow& window, std::function<bool()> held) {
  if (held)
    PaintHolds()[&window] = std::move(held);
  else
    PaintHolds().erase(&window);
}

FrameWindow::~FrameWindow() {
  PaintHolds().erase(this);
  SetCursorDisplay(previousCursorDisplay_);
  // A DC left open would paint on a freed image.
  if (painter_) painter_->painter.end();
}

bool FrameWindow::IsComputing() const { return bComputing.load() != 0; }

void FrameWindow::EvWhileBusy() { bStopRequest.store(1); }

// ---- busy gate ----

template <class F>
void FrameWindow::runGated(F&& f) {
  const bool outermost = !IsBusy();
  std::deque<Deferred> waiting;
  {
    BusyScope busy;
    f();
    if (outermost) {
      // Keys that a poll took are settled; the rest waits for delivery.  The end of the outermost
      // scope then forgets the polled keys.
      for (Deferred& d : deferred_)
        if (d.polledKey == 0 || IsPolledKeyPending(d.polledKey)) waiting.push_back(std::move(d));
      deferred_.clear();
    }
  }
  if (outermost) runDeferred(std::move(waiting));
}

void FrameWindow::defer(std::function<void()> deliver, std::uint64_t polledKey, bool isMove) {
  // Only the last of a run of mouse moves matters.
  if (isMove && !deferred_.empty() && deferred_.back().isMove) deferred_.pop_back();
  deferred_.push_back({std::move(deliver), polledKey, isMove});
}

void FrameWindow::runDeferred(std::deque<Deferred> items) {
  // Each delivery is a handler of its own; input arriving during it waits for its end.
  for (Deferred& d : items) d.deliver();
}

bool FrameWindow::gateCommand(int id, int virtualKey) {
  if (IsComputing()) {
    if (virtualKey) EvWhileBusy();  // an accelerator is a key: it asks the computation to stop
    ++heldBack_;
    return false;
  }
  const std::uint64_t key = virtualKey ? NotePolledKey(virtualKey, 0) : 0;
  defer([this, id] { SendCommand(id); }, key);
  return false;
}

// ---- response table ----

void FrameWindow::BindCommand(int id, Handler handler) { handlers_[id] = std::move(handler); }
void FrameWindow::UnbindCommand(int id) { handlers_.erase(id); }
bool FrameWindow::HasCommand(int id) const { return handlers_.count(id) != 0; }

std::vector<int> FrameWindow::BoundCommands() const {
  std::vector<int> ids;
  for (const auto& [id, h] : handlers_) ids.push_back(id);
  return ids;
}

bool FrameWindow::SendCommand(int id) {
  // At a poll point the command comes from the user (a menu pick); otherwise from a handler.
  if (IsBusy() && InPoll()) return gateCommand(id, 0);
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  Handler h = it->second;  // a handler may rebind its own id
  runGated(h);
  return true;
}

void FrameWindow::PostCommand(int id) {
  if (IsBusy()) {
    defer([this, id] { SendCommand(id); });
    return;
  }
  QPointer<FrameWindow> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, id] {
        if (self) self->SendCommand(id);
      },
      Qt::QueuedConnection);
}

// ---- menus ----

namespace {

// The property of an action or popup title that keeps its text as the table gives it.
constexpr const char* kTableText = "ravlenMenuText";

std::string TableText(const QAction* a) { return a->property(kTableText).toString().toStdString(); }

// A shortcut hint of the menus ("^L", "^o", "alt-G") in the desktop's form; other hints as given.
QString DesktopHint(const QString& hint) {
  const QString h = hint.trimmed();
  int modifier = 0;
  QString key;
  if (h.size() == 2 && h[0] == '^') {
    modifier = Qt::CTRL;
    key = h.mid(1);
  } else if (h.size() == 5 && h.startsWith("alt-", Qt::CaseInsensitive)) {
    modifier = Qt::ALT;
    key = h.mid(4);
  }
  if (modifier == 0 || !key[0].isLetterOrNumber()) return h;
  const QKeySequence keys = QKeySequence::fromString(key.toUpper());
  if (keys.isEmpty()) return h;
  return QKeySequence(keys[0].key() | modifier).toString(QKeySequence::NativeText);
}

}  // namespace

QString FrameWindow::MenuDisplayText(const std::string& text) {
  QString label = QString::fromStdString(text);
  QString hint;
  if (const qsizetype tab = label.indexOf('\t'); tab >= 0) {
    hint = label.mid(tab + 1);
    label.truncate(tab);
  } else if (label.size() > 3 && label[label.size() - 3] == ' ' && label[label.size() - 2] == '^' &&
             label[label.size() - 1].isLetter()) {
    // A hint written without its tab ("&Run speed profile ^R").
    hint = label.right(2);
    label.chop(3);
  }
  while (label.endsWith(' ')) label.chop(1);
  // Only '&' before a letter or digit marks the underlined letter; any other '&' is shown.
  QString shown;
  for (qsizetype i = 0; i < label.size(); ++i) {
    const QChar c = label[i];
    if (c != '&') {
      shown += c;
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      shown += "&&";
      ++i;
    } else if (i + 1 < label.size() && label[i + 1].isLetterOrNumber()) {
      shown += '&';
    } else {
      shown += "&&";
    }
  }
  if (!hint.isEmpty()) shown += '\t' + DesktopHint(hint);
  return shown;
}

void FrameWindow::SetMenuTable(const MenuTable& table) {
  menuBar()->clear();
  for (QMenu* m : menus_) m->deleteLater();
  menus_.clear();
  actions_.clear();
  buildMenu(table);
}

void FrameWindow::buildMenu(const MenuTable& table) {
  menuBar()->installEventFilter(this);
  std::vector<QMenu*> stack;  // stack[d] is the popup that holds items of depth d + 1
  for (const MenuItemDef& item : table) {
    const int depth = std::max(0, item.depth);
    while (static_cast<int>(stack.size()) > depth) stack.pop_back();
    if (item.flags & kMenuPopup) {
      QMenu* menu = new QMenu(MenuDisplayText(item.text), this);
      menu->menuAction()->setProperty(kTableText, QString::fromStdString(item.text));
      menu->installEventFilter(this);
      connect(menu, &QMenu::hovered, this, [this](QAction* a) {
        highlighted_ = a->data().toInt();
        EvMenuSelect(highlighted_);
      });
      connect(menu, &QMenu::aboutToHide, this, [this] { highlighted_ = 0; });
      menus_.push_back(menu);
      if (depth == 0)
        menuBar()->addMenu(menu);
      else if (!stack.empty())
        stack.back()->addMenu(menu);
      if (item.flags & kMenuGrayed) menu->setEnabled(false);
      stack.push_back(menu);
      continue;
    }
    QMenu* parent = stack.empty() ? nullptr : stack.back();
    if (item.flags & kMenuSeparator) {
      if (parent) parent->addSeparator();
      continue;
    }
    // A '\t' separates the text from the shortcut hint; the hint is shown, the keys come from
    // the accelerator table.
    QAction* action = makeAction(item.id, item.text);
    setActionChecked(action, item.flags & kMenuChecked);
    action->setEnabled(!(item.flags & kMenuGrayed));
    if (parent)
      parent->addAction(action);
    else
      menuBar()->addAction(action);
    actions_.emplace(item.id, action);
  }
}

static void appendMenu(const QList<QAction*>& actions, int depth, MenuTable& out) {
  for (QAction* a : actions) {
    MenuItemDef def;
    def.depth = depth;
    if (a->isSeparator()) {
      def.flags = kMenuSeparator;
      out.push_back(def);
      continue;
    }
    def.text = TableText(a);
    if (QMenu* sub = a->menu()) {
      def.flags = kMenuPopup | (a->isEnabled() ? 0u : kMenuGrayed);
      out.push_back(def);
      appendMenu(sub->actions(), depth + 1, out);
      continue;
    }
    def.id = a->data().toInt();
    def.flags = (a->isChecked() ? kMenuChecked : 0u) | (a->isEnabled() ? 0u : kMenuGrayed);
    out.push_back(def);
  }
}

MenuTable FrameWindow::MenuModel() const {
  MenuTable out;
  appendMenu(menuBar()->actions(), 0, out);
  return out;
}

QAction* FrameWindow::ActionFor(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

std::vector<QAction*> FrameWindow::ActionsFor(int id) const {
  std::vector<QAction*> copies;
  for (auto [it, end] = actions_.equal_range(id); it != end; ++it) copies.push_back(it->second);
  return copies;
}

bool FrameWindow::HasMenuItem(int id) const { return ActionFor(id) != nullptr; }

std::string FrameWindow::MenuItemText(int id) const {
  QAction* a = ActionFor(id);
  return a ? TableText(a) : std::string();
}

void FrameWindow::CheckMenuItem(int id, bool checked) {
  for (QAction* a : ActionsFor(id)) setActionChecked(a, checked);
}

QAction* FrameWindow::makeAction(int id, const std::string& text) {
  QAction* action = new QAction(MenuDisplayText(text), this);
  action->setProperty(kTableText, QString::fromStdString(text));
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id, action](bool checked) {
    // Check marks belong to the program, which sets them explicitly: undo Qt's own toggle.
    if (action->isCheckable()) action->setChecked(!checked);
    SendCommand(id);
  });
  return action;
}

void FrameWindow::setActionChecked(QAction* action, bool checked) {
  action->setCheckable(checked);
  action->setChecked(checked);
}

bool FrameWindow::IsMenuItemChecked(int id) const {
  QAction* a = ActionFor(id);
  return a && a->isChecked();
}

void FrameWindow::EnableMenuItem(int id, bool enabled) {
  for (QAction* a : ActionsFor(id)) a->setEnabled(enabled);
}

bool FrameWindow::IsMenuItemEnabled(int id) const {
  QAction* a = ActionFor(id);
  return a && a->isEnabled();
}

QMenu* FrameWindow::popupOf(const QAction* action) const {
  for (QMenu* m : menus_)
    if (m->actions().contains(action)) return m;
  return nullptr;
}

bool FrameWindow::InsertMenuItem(int beforeId, int id, const std::string& text) {
  QAction* before = ActionFor(beforeId);
  QMenu* menu = before ? popupOf(before) : nullptr;
  if (!menu) return false;
  QAction* action = makeAction(id, text);
  menu->insertAction(before, action);
  actions_.emplace(id, action);
  return true;
}

bool FrameWindow::DeleteMenuItem(int id) {
  const std::vector<QAction*> copies = ActionsFor(id);
  if (copies.empty()) return false;
  for (QAction* a : copies) {
    if (QMenu* m = popupOf(a)) m->removeAction(a);
    menuBar()->removeAction(a);
    a->deleteLater();
  }
  actions_.erase(id);
  return true;
}

// ---- accelerators ----

// The table is looked up for every key the window receives (takeMenuKey), before Qt's own
// shortcuts: so an accelerator wins over a menu mnemonic of the same key, as on the desktop the
// tables come from.
void FrameWindow::SetAccelerators(const AccelTable& table) { accelerators_ = table; }

bool FrameWindow::TranslateAccelerator(int virtualKey, unsigned modifiers) {
  for (const AccelDef& a : accelerators_) {
    if (a.key == virtualKey && a.modifiers == modifiers) {
      if (IsBusy())
        gateCommand(a.id, virtualKey);
      else
        SendCommand(a.id);
      return true;
    }
  }
  return false;
}

// ---- caption and icons ----

void FrameWindow::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string FrameWindow::Caption() const { return windowTitle().toStdString(); }

void FrameWindow::SetIcons(const QIcon& small, const QIcon& large) {
  QIcon icon = large;
  for (const QSize& s : small.availableSizes()) icon.addPixmap(small.pixmap(s));
  setWindowIcon(icon);
}

// ---- client area ----

QSize FrameWindow::ClientSize() const { return client_->size(); }

void FrameWindow::SetClientSize(int width, int height) {
  const QSize wanted(std::max(width, 1), std::max(height, 1));
  client_->setMinimumSize(0, 0);
  const QSize before = client_->size();
  // The frame's share (menu bar, borders) is what the layout leaves over; it differs between a
  // shown and a hidden window, so measure and correct.
  for (int round = 0; round < 3 && client_->size() != wanted; ++round) {
    const QSize frame = size() - client_->size();
    resize(wanted + frame);
    if (QLayout* l = layout()) l->setGeometry(QRect(QPoint(0, 0), size()));
  }
  // A hidden widget gets its resize event only when shown; the window must know now.
  if (!client_->isVisible() && client_->size() != before) clientResized(client_->size());
}

void FrameWindow::Invalidate(bool erase, const QRect& rect) {
  const QRect whole(QPoint(0, 0), ClientSize());
  const QRect r = rect.isEmpty() ? whole : rect.intersected(whole);
  if (r.isEmpty()) return;  // nothing of the client area
  if (!invalid_)
    invalidRect_ = r;
  else if (!invalidRect_.isEmpty())
    invalidRect_ = invalidRect_.united(r);
  eraseRequested_ = invalid_ ? (eraseRequested_ || erase) : erase;
  invalid_ = true;
  client_->update(r);
}

double FrameWindow::DevicePixelRatio() const {
  return dprOverride_ > 0 ? dprOverride_ : client_->devicePixelRatioF();
}

void FrameWindow::OverrideDevicePixelRatio(double ratio) {
  dprOverride_ = ratio;
  Invalidate();
}

void FrameWindow::ensureBacking() {
  const QSize size = client_->size().expandedTo(QSize(1, 1));
  const double dpr = DevicePixelRatio();
  const QSize pixels(qCeil(size.width() * dpr), qCeil(size.height() * dpr));
  // Never under a live painter: a resize meanwhile waits for the last DC to end.
  if (!painter_ && (backing_.size() != pixels || backing_.devicePixelRatio() != dpr)) {
    QImage resized(pixels, QImage::Format_RGB32);
    resized.setDevicePixelRatio(dpr);
    resized.fill(Qt::white);
    // A held paint keeps the picture on the screen: the old pixels stay where they were.
    if (!backing_.isNull() && PaintHeld(this)) {
      QPainter keep(&resized);
      keep.drawImage(QPointF(0, 0), backing_);
    }
    backing_ = std::move(resized);
    invalid_ = true;
    eraseRequested_ = true;
    invalidRect_ = QRect();
  }
  paintPending();
}

void FrameWindow::paintPending() {
  // Paint may ask for another paint (a paint without erase turns itself into one with erase);
  // that one follows at once, a few times at most.  A held paint waits, the pixels as they are.
  if (PaintHeld(this)) return;
  for (int round = 0; invalid_ && !painting_ && round < 4; ++round) {
    const QRect whole(QPoint(0, 0), (QSizeF(backing_.size()) / backing_.devicePixelRatio()).toSize());
    const QRect rect = invalidRect_.isEmpty() ? whole : invalidRect_.intersected(whole);
    const bool erase = eraseRequested_;
    invalid_ = false;
    invalidRect_ = QRect();
    painting_ = true;
    SharedPainter& shared = beginDC();
    {
      DC dc(shared, drawLog_);
      dc.setOrigin(Primitive::Origin::Paint);
      SetWindowDCDefaults(dc);
      dc.painter().setClipRect(rect);
      if (erase) dc.painter().fillRect(rect, Qt::white);
      if (paintLog_) paintLog_->push_back({erase, rect});
      Paint(dc, erase, rect);
    }
    endDC();
    painting_ = false;
  }
}

QImage& FrameWindow::BackingImage() {
  ensureBacking();
  return backing_;
}

QImage FrameWindow::RenderClient() {
  ensureBacking();
  return backing_.copy();
}

void FrameWindow::PaintPending() { ensureBacking(); }

void FrameWindow::Flush() {
  ensureBacking();
  client_->repaint();
}

void FrameWindow::paintClient(QPainter& painter, const QRect& rect) {
  ensureBacking();
  const double dpr = backing_.devicePixelRatio();
  painter.drawImage(QRectF(rect), backing_,
                    QRectF(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr, rect.height() * dpr));
}

void FrameWindow::clientResized(QSize size) {
  Invalidate();
  if (IsBusy()) return;
  runGated([&] { EvSize(0, size); });
}

SharedPainter& FrameWindow::beginDC() {
  if (!painter_) {
    ensureBacking();
    painter_ = std::make_unique<SharedPainter>();
    painter_->painter.begin(&backing_);
  }
  ++liveDCs_;
  return *painter_;
}

void FrameWindow::endDC() {
  if (--liveDCs_ > 0) return;
  painter_->painter.end();
  painter_.reset();
  client_->update();
}

QImage FrameWindow::SavePixels(const QRect& rect) {
  ensureBacking();
  const double dpr = backing_.devicePixelRatio();
  QImage saved = backing_.copy(QRect(qFloor(rect.x() * dpr), qFloor(rect.y() * dpr),
                                     qCeil(rect.width() * dpr), qCeil(rect.height() * dpr)));
  saved.setDevicePixelRatio(dpr);
  return saved;
}

void FrameWindow::RestorePixels(const QImage& saved, QPoint topLeft) {
  ClientDC dc(*this);
  dc->DrawImage(topLeft, saved);
}

void FrameWindow::Draw(const std::function<void(DC&)>& draw) {
  ClientDC dc(*this);
  draw(dc.dc());
}

void FrameWindow::SetWindowDCDefaults(DC& dc) {
  dc.SetBkColor(Qt::white);
  dc.SetBkTransparent(false);
  dc.SelectFont(WindowFont());
}

FontSpec FrameWindow::WindowFont() {
  // A fixed pitch, so that a read-out overwritten with as many blanks is gone.
  FontSpec font;
  font.height = 16;
  font.face.clear();
  font.family = FF_MODERN;
  return font;
}

FrameWindow::ClientDC::ClientDC(FrameWindow& window, std::vector<Primitive>* log) : window_(window) {
  dc_ = std::make_unique<DC>(window_.beginDC(), log ? log : window_.drawLog_);
  dc_->setOrigin(Primitive::Origin::Direct);
  SetWindowDCDefaults(*dc_);
}

FrameWindow::ClientDC::~ClientDC() {
  dc_.reset();
  window_.endDC();
  window_.client_->update();
}

// ---- timers ----

void FrameWindow::SetTimer(unsigned id, int milliseconds) {
  KillTimer(id);
  auto* t = new QTimer(this);
  t->setInterval(milliseconds);
  connect(t, &QTimer::timeout, this, [this, id] { FireTimer(id); });
  t->start();
  timers_[id] = t;
}

void FrameWindow::KillTimer(unsigned id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

bool FrameWindow::HasTimer(unsigned id) const { return timers_.count(id) != 0; }

int FrameWindow::TimerInterval(unsigned id) const {
  const auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second->interval();
}

void FrameWindow::FireTimer(unsigned id) {
  if (IsBusy()) {
    ++heldBack_;
    return;
  }
  runGated([&] { EvTimer(id); });
}

// ---- input ----

void FrameWindow::DeliverKeyDown(int virtualKey, char character, unsigned repeatCount) {
  if (IsBusy()) {
    const std::uint64_t key = NotePolledKey(virtualKey, character);
    if (IsComputing()) {
      EvWhileBusy();
      return;
    }
    if (virtualKey) keyDownIds_[virtualKey] = key;
    const unsigned mods = keyModifiers_;
    defer(
        [this, virtualKey, character, repeatCount, mods] {
          keyModifiers_ = mods;
          DeliverKeyDown(virtualKey, character, repeatCount);
        },
        key);
    return;
  }
  runGated([&] {
    if (virtualKey) EvKeyDown(static_cast<unsigned>(virtualKey), repeatCount, 0);
    if (character) EvChar(static_cast<unsigned char>(character), repeatCount, 0);
  });
}

void FrameWindow::DeliverKeyUp(int virtualKey) {
  if (virtualKey == 0) return;
  if (IsBusy()) {
    if (IsComputing()) return;
    // A key that a poll took takes its release with it.
    auto it = keyDownIds_.find(virtualKey);
    const std::uint64_t key = it == keyDownIds_.end() ? 0 : it->second;
    if (key != 0 && !IsPolledKeyPending(key)) return;
    defer([this, virtualKey] { DeliverKeyUp(virtualKey); }, key);
    return;
  }
  keyDownIds_.erase(virtualKey);
  runGated([&] { EvKeyUp(static_cast<unsigned>(virtualKey), 1, 0); });
}

void FrameWindow::DeliverMouse(MouseEvent event, unsigned modKeys, QPoint point) {
  if (IsBusy()) {
    if (IsComputing()) {
      if (event != MouseEvent::Move) EvWhileBusy();
      return;
    }
    defer([this, event, modKeys, point] { DeliverMouse(event, modKeys, point); }, 0,
          event == MouseEvent::Move);
    return;
  }
  runGated([&] {
    switch (event) {
      case MouseEvent::LeftDown:
        EvLButtonDown(modKeys, point);
        break;
      case MouseEvent::LeftUp:
        EvLButtonUp(modKeys, point);
        break;
      case MouseEvent::LeftDouble:
        EvLButtonDblClk(modKeys, point);
        break;
      case MouseEvent::RightDown:
        EvRButtonDown(modKeys, point);
        break;
      case MouseEvent::RightUp:
        EvRButtonUp(modKeys, point);
        break;
      case MouseEvent::RightDouble:
        EvRButtonDblClk(modKeys, point);
        break;
      case MouseEvent::Move:
        EvMouseMove(modKeys, point);
        break;
    }
  });
}

void FrameWindow::DeliverDropFiles(const std::vector<std::string>& files) {
  if (IsBusy()) {
    if (IsComputing())
      ++heldBack_;
    else
      defer([this, files] { DeliverDropFiles(files); });
    return;
  }
  runGated([&] { EvDropFiles(files); });
}

void FrameWindow::DragAcceptFiles(bool accept) { client_->setAcceptDrops(accept); }

void FrameWindow::dragEnter(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void FrameWindow::drop(QDropEvent* e) {
  std::vector<std::string> files;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  e->acceptProposedAction();
  if (!files.empty()) DeliverDropFiles(files);
}

QAction* FrameWindow::menuBarEntryFor(QChar letter) const {
  const QKeySequence wanted(Qt::ALT | QKeySequence::fromString(QString(letter.toUpper()))[0].key());
  for (QAction* a : menuBar()->actions())
    if (a->isVisible() && !a->isSeparator() && QKeySequence::mnemonic(a->text()) == wanted) return a;
  return nullptr;
}

bool FrameWindow::takeMenuKey(const QKeyEvent* key, bool dispatch) {
  const Qt::KeyboardModifiers mods =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const int vk = VirtualKeyFromQt(key->key());
  // The accelerator table first.
  if (vk != 0 && (mods & (Qt::ControlModifier | Qt::AltModifier))) {
    unsigned accel = 0;
    if (mods & Qt::ShiftModifier) accel |= kAccelShift;
    if (mods & Qt::ControlModifier) accel |= kAccelControl;
    if (mods & Qt::AltModifier) accel |= kAccelAlt;
    for (const AccelDef& a : accelerators_)
      if (a.key == vk && a.modifiers == accel) return !dispatch || TranslateAccelerator(vk, accel);
  }
  // Alt and a letter: the first menu-bar entry that underlines it (several entries may; the first
  // one wins, and in the open menu bar the letter moves on to the next).
  QAction* entry = nullptr;
  if (mods == Qt::AltModifier && vk != 0 && ((vk >= VK_A && vk <= VK_Z) || (vk >= VK_0 && vk <= VK_9)))
    entry = menuBarEntryFor(QChar(vk));
  // F10 alone: the first menu of the bar.
  if (!entry && key->key() == Qt::Key_F10 && mods == Qt::NoModifier) {
    for (QAction* a : menuBar()->actions())
      if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
        entry = a;
        break;
      }
    if (!entry) return false;
  }
  if (!entry) return false;
  if (!dispatch) return true;
  if (IsBusy()) {
    if (IsComputing()) {
      EvWhileBusy();  // a key during a computation asks it to stop
      ++heldBack_;
      return true;
    }
    // The menu opens once the handler has returned, unless the handler's poll took the key.
    QPointer<QAction> later(entry);
    defer(
        [this, later] {
          if (later) openMenuBarEntry(later);
        },
        NotePolledKey(vk, 0));
    return true;
  }
  openMenuBarEntry(entry);
  return true;
}

void FrameWindow::openMenuBarEntry(QAction* entry) {
  if (!entry->isEnabled()) return;
  if (entry->menu())
    menuBar()->setActiveAction(entry);
  else
    entry->trigger();
}

bool FrameWindow::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && takeMenuKey(static_cast<QKeyEvent*>(e), false)) {
    e->accept();
    return true;
  }
  return QMainWindow::event(e);
}

void FrameWindow::keyPressEvent(QKeyEvent* e) {
  if (NavigateMenuBar(*this, e)) return;
  if (takeMenuKey(e, true)) return;
  QMainWindow::keyPressEvent(e);
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menuWidget()) {
    // The bar's own keyboard mode passes over its commands but cannot send one.
    if (event->type() == QEvent::KeyPress && NavigateMenuBar(*this, static_cast<QKeyEvent*>(event)))
      return true;
    return QMainWindow::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress && qobject_cast<QMenu*>(watched)) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() == Qt::Key_F1 && highlighted_ != 0) {
      EvMenuHelpKey(highlighted_);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  if (IsBusy() || !CanClose()) {
    if (IsBusy() && IsComputing()) EvWhileBusy();
    event->ignore();
    return;
  }
  event->accept();
}

// ---- keys ----

namespace {
struct KeyPair {
  int qt;
  int vk;
};
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},        {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},       {Qt::Key_Pause, VK_PAUSE},    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},  {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Slash, VK_DIVIDE},
};
}  // namespace

int VirtualKeyFromQt(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_0 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return VK_A + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
  for (const KeyPair& k : kKeys)
    if (k.qt == qtKey) return k.vk;
  return 0;
}

int QtKeyFromVirtualKey(int vk) {
  if (vk >= VK_0 && vk <= VK_9) return Qt::Key_0 + (vk - VK_0);
  if (vk >= VK_A && vk <= VK_Z) return Qt::Key_A + (vk - VK_A);
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  for (const KeyPair& k : kKeys)
    if (k.vk == vk) return k.qt;
  return 0;
}

}  // namespace platform
