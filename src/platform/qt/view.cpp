// Qt view of the control store: one widget tree per panel, kept in step with the store
// on the UI thread. Worker-thread changes arrive as queued calls on one receiver, so
// they reach the screen in the order they were made.
#include "platform/qt_view.h"

#include "adapters.h"
#include "keyboard.h"
#include "layout.h"
#include "placement.h"
#include "widgets.h"
#include "window_memory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace platform::qt {
namespace {

// One control's on-screen state. The adapter gives access to its widget. label is a separate buddy
// label, made only when the adapter places a label and the description has label text.
struct ControlView {
    std::unique_ptr<ControlAdapter> adapter;
    QLabel *label = nullptr;
    // applyUpdate drops any update whose seq is below this value. userEdited and syncControl only
    // ever raise it, through std::max. Example: the widget shows seq 7 and the user edits at seq
    // 9, so seenSeq becomes 9, and a queued update with seq 8 is then dropped.
    unsigned long long seenSeq = 0; // change counter of what the widget shows
};

// One entry per panel handle in panels_. For a window panel, root is its top-level widget. For a
// tab page made by buildPage, root is the page widget and window stays false, so the visibility
// and placement code skips it.
struct PanelView {
    QWidget *root = nullptr;
    bool window = false;
    QScrollArea *scroll = nullptr; // a window's controls scroll when it is smaller than they
    QWidget *content = nullptr;
    QMenuBar *menuBar = nullptr;
    // wantedSize never returns less than this.
    QSize described;     // the size the panel's description gives
    // Once this is set, showing the panel again is a plain show(), and the window keeps where it
    // was.
    bool placed = false; // shown at least once
    std::map<int, ControlView> controls;
};

// Under the offscreen platform there is no window manager. Callers then skip placement,
// KeepOnScreen, raising and activation.
bool offscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

class QtView;
// Set by CreateQtView and cleared in the destructor. While it is null, the free functions at the
// end of the file return nullptr or do nothing.
QtView *theView = nullptr;

// A window grows to show its controls whole when they come to want more room than it has
// (another tab page brought to the front), as far as the screen has room; past that they
// scroll.
class GrowToFit : public QObject {
  public:
    // The filter is parented to the window, so it is deleted with it. panelLoaded installs it on
    // the scroll area's content widget.
    GrowToFit(QWidget *window, QScrollArea *scroll)
        : QObject(window), window_(window), scroll_(scroll) {}

  protected:
    // A LayoutRequest means the content's size hint may have changed. grow is deferred by a zero
    // timer so it runs after the layout has recomputed. Hidden windows are skipped because
    // showFirstTime sizes them. Returning false lets the event go on as usual.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest && window_->isVisible())
            QTimer::singleShot(0, window_, [this] { grow(); });
        return false;
    }

  private:
    // The window grows only by the amount the viewport falls short, and only in a direction that
    // falls short. Example: content needs 500x400 and the viewport is 450x420. The shortfall is
    // (50,-20), which expandedTo(0,0) turns into (50,0), so the window widens by 50 and its height
    // is kept.
    void grow() {
        QWidget *content = scroll_->widget();
        QSize needed = content->minimumSizeHint().expandedTo(content->sizeHint());
        QSize short_ = needed - scroll_->viewport()->size();
        if (short_.width() <= 0 && short_.height() <= 0)
            return;
        window_->resize(window_->size() + short_.expandedTo(QSize(0, 0)));
        // KeepOnScreen pulls the grown window back within the screen. Past that point the content
        // scrolls.
        if (!offscreen())
            KeepOnScreen(window_);
    }

    QWidget *window_;
    QScrollArea *scroll_;
};

// A window's close button: the window stays; the panel's own callback decides (hide, or
// quit).
class CloseFilter : public QObject {
  public:
    CloseFilter(QObject *parent, int panel) : QObject(parent), panel_(panel) {}

  protected:
    // Ignoring the close keeps the window open. FirePanelClose runs from a zero timer on qApp,
    // after this event has returned, with a copy of the handle. Returning true stops the event,
    // and every other event goes to the base filter.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            int panel = panel_;
            QTimer::singleShot(0, qApp, [panel] { FirePanelClose(panel); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    int panel_;
};

// Implements ViewBackend. The store reports panels loaded, discarded and shown, and changes to
// controls. Control changes are queued through post, so they run on this object's thread in call
// order.
class QtView : public QObject, public ViewBackend {
  public:
    explicit QtView(QApplication *ownedApp) : ownedApp_(ownedApp) {}
    // Geometry is saved first, while every window still exists. Then only top-level roots are
    // deleted. Tool windows, pages and their widgets go with their parent widgets. ownedApp_ is
    // null when the QApplication was not made here.
    ~QtView() override {
        theView = nullptr;
        for (auto &[handle, view] : panels_)
            if (view.window && view.root->isVisible())
                RememberGeometry(view.root, view.root->objectName());
        for (auto &[handle, view] : panels_)
            if (view.window && !view.root->parentWidget())
                delete view.root;
        panels_.clear();
        delete ownedApp_;
    }

    // Builds the panel's whole widget tree, hidden. The parent is used only if it is already
    // loaded; otherwise the panel becomes a top-level window. The menu bar is added after the
    // content because addMenuBar sets it on root's layout. The escape control is looked up only
    // after buildPanel has made the controls.
    void panelLoaded(int panel) override {
        PanelInfo info;
        if (!GetPanelInfo(panel, &info))
            return;
        QWidget *parentRoot = nullptr;
        // count is checked first so operator[] does not insert an empty entry for an unknown
        // parent.
        if (info.parent != 0 && panels_.count(info.parent))
            parentRoot = panels_[info.parent].root;
        // A panel with a parent is a tool window of it: kept above it, minimised with it.
        auto *root = new QWidget(parentRoot, parentRoot ? Qt::Tool : Qt::Window);
        root->setObjectName(qs(info.name));
        root->setWindowTitle(qs(info.title));
        root->setAccessibleName(qs(info.title));
        root->installEventFilter(new CloseFilter(root, panel));
        platform::qt::KeepKeysInWindow(root, false); // Esc, if any: its escape control
        PanelView &view = panels_[panel];
        view.root = root;
        view.window = true;
        view.described = QSize(info.width, info.height);
        auto *outer = new QVBoxLayout(root);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        view.scroll = new QScrollArea(root);
        view.scroll->setFrameShape(QFrame::NoFrame);
        // With a resizable widget, the content stretches when the viewport is larger than it and
        // scrolls when the viewport is smaller.
        view.scroll->setWidgetResizable(true);
        view.content = new QWidget();
        buildPanel(panel, info, view.content);
        view.scroll->setWidget(view.content);
        view.content->installEventFilter(new GrowToFit(root, view.scroll));
        outer->addWidget(view.scroll, 1);
        if (info.menuBar)
            addMenuBar(info, root);
        if (info.escapeControl)
            if (ControlView *escape = findView(panel, info.escapeControl))
                if (auto *button = qobject_cast<QAbstractButton *>(escape->adapter->widget()))
                    PressOnEscape(root, button);
        // The panel stays hidden until panelVisibilityChanged reports it visible.
        root->setVisible(false);
    }

    // Entries whose root lies inside this panel's root, such as tab pages and tool windows, are
    // erased first, because deleting root destroys their widgets. Erasing through the returned
    // iterator keeps the loop valid.
    void panelDiscarded(int panel) override {
        auto it = panels_.find(panel);
        if (it == panels_.end())
            return;
        QWidget *root = it->second.root;
        for (auto p = panels_.begin(); p != panels_.end();) {
            if (p->first != panel && isWithin(p->second.root, root))
                p = panels_.erase(p);
            else
                ++p;
        }
        panels_.erase(panel);
        delete root;
    }

    // Tab pages (window false) are ignored. Before hiding, the geometry is stored under the
    // window's object name, which is where showFirstTime looks it up.
    void panelVisibilityChanged(int panel) override {
        auto it = panels_.find(panel);
        if (it == panels_.end() || !it->second.window)
            return;
        PanelView &view = it->second;
        QWidget *root = view.root;
        if (IsPanelVisible(panel)) {
            if (!view.placed)
                showFirstTime(view);
            else
                root->show();
            if (!offscreen()) {
                root->raise();
                root->activateWindow();
            }
        } else {
            if (root->isVisible())
                RememberGeometry(root, root->objectName());
            root->hide();
        }
    }

    // This may be called off the UI thread. The update is copied into the lambda and applied later
    // on this object's thread.
    void controlUpdated(const ControlUpdate &update) override {
        post([this, update] { applyUpdate(update); });
    }

    void post(std::function<void()> fn) override {
        // A queued connection defers the call to the event loop even when the caller is already on
        // this thread, so it keeps its place behind earlier posts.
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
    }

    // QCoreApplication::exit does nothing when no event loop is running, so a quit requested
    // before run is kept in the flag and ends run at once. The flag is cleared on every return so
    // the next run works.
    int run() override {
        if (quitRequested_) {
            quitRequested_ = false;
            return 0;
        }
        QApplication::exec();
        quitRequested_ = false;
        return 0;
    }

    // Handles the pending events, including posted calls, without entering the event loop.
    void runPosted() override { QCoreApplication::processEvents(); }
    void quit() override {
        quitRequested_ = true;
        // exit(), not quit(): quit() first asks every window to close, and our windows
        // leave closing to their panels' callbacks.
        QCoreApplication::exit(0);
    }

    // This blocks in the box's own event loop until the popup is closed. Its parent is the last
    // visible top-level window in handle order. The box lives on this stack frame, so its pointer
    // is in popups_ only while exec runs.
    void showPopup(const std::string &title, const std::string &message) override {
        QWidget *parent = nullptr;
        for (auto &[handle, view] : panels_)
            if (view.window && !view.root->parentWidget() && view.root->isVisible())
                parent = view.root;
        QMessageBox box(QMessageBox::Warning, qs(title), qs(message), QMessageBox::Ok, parent);
        box.setObjectName("MessagePopup");
        popups_.push_back(&box);
        box.exec();
        popups_.pop_back();
    }

    // done(Ok) ends the innermost popup's exec as its OK button would.
    void dismissPopup() {
        if (!popups_.empty() && popups_.back()->isVisible())
            popups_.back()->done(QMessageBox::Ok);
    }

    // Returns nullptr for an unknown handle. For a tab page this is the page widget.
    QWidget *panelRoot(int panel) {
        auto it = panels_.find(panel);
        return it == panels_.end() ? nullptr : it->second.root;
    }

    QWidget *controlWidget(int panel, int control) {
        ControlView *ctrl = findView(panel, control);
        return ctrl ? ctrl->adapter->widget() : nullptr;
    }

    QMenuBar *menuBar(int panel) {
        auto it = panels_.find(panel);
        return it == panels_.end() ? nullptr : it->second.menuBar;
    }

  private:
    // Where the window stood last time, if anywhere; else at the size its controls want
    // (no smaller than described), beside the window it belongs to, within the screen.
    void showFirstTime(PanelView &view) {
        // The flag is set before either branch, so even a restored window is never placed again.
        view.placed = true;
        QWidget *root = view.root;
        QByteArray kept = RememberedGeometry(root->objectName());
        // If the stored data is missing or restoreGeometry rejects it, the window is placed
        // afresh. KeepOnScreen corrects a stored position that is now past a screen edge.
        if (!kept.isEmpty() && root->restoreGeometry(kept)) {
            root->show();
            if (!offscreen())
                KeepOnScreen(root);
            return;
        }
        QSize wanted = wantedSize(view);
        if (offscreen()) {
            root->resize(wanted);
            root->show();
            return;
        }
        // parentWidget is null for a top-level panel, and ShowPlaced then leaves the position to
        // the window manager.
        ShowPlaced(root, root->parentWidget(), wanted);
    }

    // The window's size with every control in view.
    static QSize wantedSize(const PanelView &view) {
        // Every page polished first (their fonts and styles set): a tab page not shown yet
        // would otherwise ask for less than it takes, and scroll sideways once shown.
        view.content->ensurePolished();
        // The scroll area briefly takes the controls' full size as its minimum, so root's size
        // hint covers the menu bar and margins around the whole content. The minimum is then reset
        // so the window can still shrink and scroll. Example: controls 600x300 with a 25 px menu
        // bar give about 600x325; with 640x300 described, the result is 640x325.
        QSize controls = view.content->sizeHint().expandedTo(view.content->minimumSizeHint());
        view.scroll->setMinimumSize(controls);
        QSize whole = view.root->sizeHint().expandedTo(view.root->minimumSizeHint());
        view.scroll->setMinimumSize(0, 0);
        return whole.expandedTo(view.described);
    }

    // An object counts as within itself.
    static bool isWithin(QObject *object, QObject *ancestor) {
        for (; object; object = object->parent())
            if (object == ancestor)
                return true;
        return false;
    }

    // Each item is an action directly on the bar, with no drop-down menus. A trigger fires
    // FireMenuItem with the bar's handle and the item's id, both copied into the lambda. Dimmed
    // items start disabled.
    void addMenuBar(const PanelInfo &info, QWidget *root) {
        auto *bar = new QMenuBar(root);
        bar->setObjectName(qs(info.menuDesc->name));
        for (const auto &item : info.menuDesc->items) {
            QAction *action = bar->addAction(qs(item.text));
            action->setObjectName(qs(item.name));
            action->setEnabled(!item.dimmed);
            int barHandle = info.menuBar;
            int id = item.id;
            connect(action, &QAction::triggered, this,
                    [barHandle, id] { FireMenuItem(barHandle, id); });
        }
        root->layout()->setMenuBar(bar);
        panels_[info.handle].menuBar = bar;
        AddMenuBarKeys(bar);
    }

    // Adapters call this through ControlSite::buildPage to make a tab page. The page is registered
    // in panels_ with window false, so findView reaches its controls. The result of GetPanelInfo
    // is not checked here.
    QWidget *buildPage(int page) {
        PanelInfo info;
        GetPanelInfo(page, &info);
        auto *pageWidget = new QWidget();
        pageWidget->setObjectName(qs(info.name));
        pageWidget->setAccessibleName(qs(info.title));
        panels_[page].root = pageWidget;
        buildPanel(page, info, pageWidget);
        return pageWidget;
    }

    // Runs in three passes: an adapter and label for each control, then the layout, then a sync of
    // each control from the store. A control whose state cannot be read gets no entry at all.
    void buildPanel(int panel, const PanelInfo &info, QWidget *root) {
        std::map<int, PlacedControl> placeable;
        for (int id : info.controlIds) {
            ControlState state;
            if (!GetControlState(panel, id, &state))
                continue;
            ControlView &ctrl = panels_[panel].controls[id];
            ctrl.adapter = MakeControlAdapter(state, site(panel, id, root));
            QWidget *widget = ctrl.adapter->widget();
            if (widget) {
                const CtrlDesc &desc = *state.desc;
                widget->setObjectName(qs(desc.name));
                bool button = desc.kind == CtrlKind::CommandButton;
                if (auto *pressable = qobject_cast<QAbstractButton *>(widget); button && pressable)
                    AddButtonKeys(pressable);
                QString label =
                    button ? qs(StripShortcutMarker(desc.label)) : Shown(desc.label, desc.name);
                widget->setAccessibleName(label);
                if (ctrl.adapter->labelPlace() != LabelPlace::None && !desc.label.empty()) {
                    ctrl.label = new QLabel(label, root);
                    ctrl.label->setObjectName(qs(desc.name + "_LABEL"));
                    ctrl.label->setBuddy(widget);
                }
            }
            // There is an entry even when the adapter has no widget, so the layout still sees the
            // control's kind.
            placeable[id] = {state.desc->kind, widget, ctrl.label, ctrl.adapter->labelPlace()};
        }
        auto *outer = new QVBoxLayout(root);
        std::set<int> placed;
        // BuildLayout records in placed the ids it used. Controls it did not place are added below
        // it, in the order of controlIds.
        if (info.layout)
            outer->addLayout(BuildLayout(*info.layout, placeable, placed));
        // Controls the layout does not name still belong to the panel.
        for (int id : info.controlIds)
            if (!placed.count(id) && placeable[id].widget)
                outer->addWidget(placeable[id].widget);
        // Syncing comes last, once every widget exists, so the initial values and visibility come
        // from the store.
        for (int id : info.controlIds)
            syncControl(panel, id);
    }

    // The callbacks capture this and the handles rather than pointers to entries, so each call
    // looks the control up again through findView.
    ControlSite site(int panel, int id, QWidget *root) {
        ControlSite s;
        s.panel = panel;
        s.control = id;
        s.parent = root;
        s.userEdited = [this, panel, id](unsigned long long seq) { userEdited(panel, id, seq); };
        s.buildPage = [this](int page) { return buildPage(page); };
        return s;
    }

    ControlView *findView(int panel, int id) {
        auto pv = panels_.find(panel);
        if (pv == panels_.end())
            return nullptr;
        auto cv = pv->second.controls.find(id);
        return cv == pv->second.controls.end() ? nullptr : &cv->second;
    }

    // Updates queued before this edit must not undo it on screen.
    void userEdited(int panel, int id, unsigned long long seq) {
        if (ControlView *ctrl = findView(panel, id))
            ctrl->seenSeq = std::max(ctrl->seenSeq, seq);
    }

    // An update with the same seq as seenSeq still applies; only a lower seq is dropped. Signals
    // are blocked while the value is set, so the widget's change signals do not fire back to the
    // store.
    void applyUpdate(const ControlUpdate &update) {
        ControlView *ctrl = findView(update.panel, update.control);
        if (!ctrl || update.seq < ctrl->seenSeq)
            return;
        ctrl->seenSeq = update.seq;
        if (update.kind == ControlUpdate::Kind::Resync) {
            syncControl(update.panel, update.control);
            return;
        }
        QSignalBlocker blocker(ctrl->adapter->widget());
        ctrl->adapter->apply(update);
    }

    // Redraws a control from the store's current state.
    void syncControl(int panel, int id) {
        // Raising seenSeq to the state's seq makes updates queued before this state get dropped
        // when they arrive.
        ControlView *ctrl = findView(panel, id);
        ControlState state;
        if (!ctrl || !GetControlState(panel, id, &state))
            return;
        ctrl->seenSeq = std::max(ctrl->seenSeq, state.seq);
        QWidget *widget = ctrl->adapter->widget();
        QSignalBlocker blocker(widget);
        ctrl->adapter->show(state);
        if (widget)
            widget->setVisible(state.visible);
        // The label is shown and hidden together with its control.
        if (ctrl->label)
            ctrl->label->setVisible(state.visible);
    }

    QApplication *ownedApp_;
    std::map<int, PanelView> panels_;
    std::vector<QMessageBox *> popups_; // the popups open now, innermost last
    // Set by quit and read by run.
    bool quitRequested_ = false;
};

} // namespace
} // namespace platform::qt

using namespace platform::qt;

// An existing QApplication is reused but not owned. An existing instance that is only a
// QCoreApplication cannot show widgets, so no view is made.
platform::ViewBackend *CreateQtView(int argc, char **argv) {
    QApplication *owned = nullptr;
    if (!QCoreApplication::instance()) {
        const char *platformName = std::getenv("QT_QPA_PLATFORM");
        const char *x11 = std::getenv("DISPLAY");
        const char *wayland = std::getenv("WAYLAND_DISPLAY");
        // Each variable counts only when it is set and non-empty; a set QT_QPA_PLATFORM is enough
        // on its own.
        if ((!platformName || !*platformName) && (!x11 || !*x11) && (!wayland || !*wayland)) {
            std::fprintf(stderr, "qentool: no display to open (set DISPLAY, or run with "
                                 "QT_QPA_PLATFORM=offscreen)\n");
            return nullptr;
        }
        // QApplication keeps references to argc and argv for its whole life.
        static int appArgc;
        static std::vector<char *> appArgv;
        appArgc = argc;
        appArgv.assign(argv, argv + argc);
        // The list ends in a null pointer, as argv does. appArgv copies only the pointers; the
        // strings stay the caller's.
        appArgv.push_back(nullptr);
        owned = new QApplication(appArgc, appArgv.data());
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return nullptr;
    }
    theView = new QtView(owned);
    return theView;
}

// This is the global entry point the header declares, and it forwards to the function of the same
// name in platform::qt.
void KeepKeysInWindow(QWidget *window, bool ownEscape) {
    platform::qt::KeepKeysInWindow(window, ownEscape);
}

// The "qenPlaced" property marks the first bring-up. Only then is the window placed beside its
// parent, with its current size as the wanted size. Under offscreen the property is never set, and
// the window only shows and raises.
void BringUpWindow(QWidget *window) {
    if (!window->property("qenPlaced").toBool() && !offscreen()) {
        window->setProperty("qenPlaced", true);
        ShowPlaced(window, window->parentWidget(), window->size());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// This and the next three functions return nullptr or do nothing when no view exists.
QWidget *PanelWidget(int panel) {
    return theView ? theView->panelRoot(panel) : nullptr;
}

QWidget *ControlWidget(int panel, int control) {
    return theView ? theView->controlWidget(panel, control) : nullptr;
}

QMenuBar *MenuBarWidget(int panel) {
    return theView ? theView->menuBar(panel) : nullptr;
}

void DismissPopup() {
    if (theView)
        theView->dismissPopup();
}
