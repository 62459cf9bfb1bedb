// The type-file editor window: its page slots, controls, menus and toolbar, its opening, and its keys, mouse and drops.
#include "txteditor/TXTEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

#include "core/AppError.h"
#include "core/Common.h"
#include "core/Generic.h"
#include "core/KzConst.h"
#include "core/LibBindings.h"
#include "core/Outside.h"
#include "core/Settings.h"
#include "core/ui/ToolbarUi.h"
#include "core/ui/WaitCursor.h"
#include "gamelibs/rudu/FileObject.h"
#include "gamelibs/rudu/rudu.h"
#include "platform/Ui.h"
#include "shell/CATDialog.h"
#include "shell/Find.h"
#include "shell/JvFileDialog.h"
#include "shell/Text.h"
#include "shell/LauncherSlots.h"
#include "txteditor/Edit.h"
#include "txteditor/EditorPage.h"
#include "txteditor/ObjectListModel.h"
#include "txteditor/RecordClipboard.h"
#include "txteditor/TXTEditorRules.h"
using namespace mdlTXTEditorRules;

namespace {

// The settings section under which MyShow reads the list's "Sort" and "NameIdx" values.
constexpr const char* kSection = "TE";

// The byte count is passed along with the data, so the whole std::string is converted as UTF-8,
// zero bytes included, rather than stopping at the first zero; S is the reverse conversion.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }
// Converts twips to pixels at 15 twips a pixel with integer division, so fractions drop: 2000
// gives 133, 11000 gives 733 and 100 gives 6.
int Tw(int twips) { return twips / 15; }

std::string Describe(const std::exception& e) { return e.what(); }

// A function-local static array, one for the whole program: a factory set through SetPageFactory
// is used by every window that runs InitWindow after that, and a window that has already run
// InitWindow does not pick up later changes.
std::array<frmTXTEditor::PageFactory, frmTXTEditor::kPageSlots>& Factories() {
  static std::array<frmTXTEditor::PageFactory, frmTXTEditor::kPageSlots> factories;
  return factories;
}

}  // namespace

// ---- page slots -------------------------------------------------------------------

void frmTXTEditor::SetPageFactory(int slot, PageFactory factory) {
  // Slots outside 0 to kPageSlots-1 are ignored without any report.
  if (slot < 0 || slot >= kPageSlots) return;
  Factories()[static_cast<size_t>(slot)] = std::move(factory);
}

frmTXTEditor::PageFactory frmTXTEditor::PageFactoryOf(int slot) {
  // An out-of-range slot gives an empty factory, which InitWindow would skip in the same way as an
  // unset one.
  if (slot < 0 || slot >= kPageSlots) return {};
  return Factories()[static_cast<size_t>(slot)];
}

const char* frmTXTEditor::PageControlName(int slot) {
  // The object name given to the page built from each slot in InitWindow; an out-of-range slot
  // gets an empty string.
  static const char* names[kPageSlots] = {"ShipEdit", "TurretEdit", "WareEdit", "JobEdit", "WareListEdit"};
  return slot >= 0 && slot < kPageSlots ? names[slot] : "";
}

std::function<void(QWidget*)>& frmTXTEditor::DescEditorOpener() {
  // A single opener for the whole program; it stays empty until assigned, and ToolbarAction tests
  // it before calling it.
  static std::function<void(QWidget*)> opener;
  return opener;
}

// ---- construction -------------------------------------------------------------------

frmTXTEditor* frmTXTEditor::OpenNew(QWidget* owner, const std::string& path) {
  auto* window = new frmTXTEditor(owner);
  // MyShow runs InitWindow first, so the pages and the recent-files menu are in place before
  // OpenFile is called.
  window->MyShow(false, owner);
  // Clears the minimized and maximized flags so the new window opens in its normal state; because
  // the constructor sets WA_DeleteOnClose, the window deletes itself when it is closed.
  window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  if (!path.empty()) window->OpenFile(path);
  return window;
}

bool frmTXTEditor::OpenFileOf(QWidget* window, std::string& path) {
  auto* editor = qobject_cast<frmTXTEditor*>(window);
  // Returns false without touching path if the widget is not an editor, has no parser or has no
  // file name.
  if (!editor || !editor->parser_ || editor->parser_->FileName.empty()) return false;
  path = editor->parser_->FileName;
  return true;
}

frmTXTEditor::frmTXTEditor(QWidget* owner) : QMainWindow(owner) {
  setObjectName("frmTXTEditor");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kTitle);
  // The parser is created here so that OpenFileOf works at once, but the pages are only built
  // later, in InitWindow.
  parser_ = std::make_shared<clsTxtParser>();
  BuildControls();
  BuildToolbar();
}

frmTXTEditor::~frmTXTEditor() {
  // The list may still be asked for texts while the child controls go.
  if (ObjectList) ObjectList->SetTexts(nullptr);
  // Asks the record clipboard to forget this window as a source, before the window goes away.
  clsRecordClipboard::Instance().ForgetSource(this);
  if (find_) {
    // The find dialog's callbacks are cleared before it is deleted, so that while it closes it
    // cannot call back into this window, which is partway through destruction.
    find_->OnFindNext = nullptr;
    find_->OnClose = nullptr;
    delete find_.data();
  }
}

int32_t frmTXTEditor::Msg(const std::string& text, int32_t flags, bool ownTitle) {
  // The title is the editor's own when ownTitle is set and the application's title otherwise.
  return platform::Ui::Instance().MsgBox(text, flags, ownTitle ? std::string(kTitle) : kz::GetAppTitle(), this);
}

void frmTXTEditor::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* top = new QVBoxLayout(central);
  top->setContentsMargins(4, 4, 4, 4);

  // Left: the list options and the object list.
  auto* left = new QWidget(central);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* options = new QHBoxLayout;
  chkSort = new QCheckBox("Sorted", left);
  chkSort->setObjectName("chkSort");
  options->addWidget(chkSort);
  static const char* modes[3] = {"Name", "Race", "ID"};
  for (int i = 0; i < 3; ++i) {
    rbName[static_cast<size_t>(i)] = new QRadioButton(modes[i], left);
    rbName[static_cast<size_t>(i)]->setObjectName(QString("rbName%1").arg(i));
    options->addWidget(rbName[static_cast<size_t>(i)]);
    // Each button passes its own index to SetListMode, so index 0, 1 and 2 follow the modes array
    // (Name, Race, ID); listMode_ later indexes rbName with the same numbers.
    connect(rbName[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { SetListMode(i); });
  }
  options->addStretch(1);
  leftLayout->addLayout(options);
  ObjectView = new ObjectListView(left);
  ObjectView->setObjectName("ObjectView");
  ObjectList = new ObjectListModel(
      [this](const TXTObjectRef& record, QString& name, QString& cls) { MakeRowTexts(record, name, cls); }, this);
  ObjectList->setObjectName("ObjectList");
  ObjectList->SetHeaderText(0, "Name");
  ObjectView->setModel(ObjectList);
  ObjectView->setSelectionMode(QAbstractItemView::SingleSelection);
  // Drops and the event filter are set up on both the view and its viewport: keys reach the view,
  // while mouse and drag events reach the viewport, and eventFilter checks both.
  ObjectView->setAcceptDrops(true);
  ObjectView->viewport()->setAcceptDrops(true);
  ObjectView->installEventFilter(this);
  ObjectView->viewport()->installEventFilter(this);
  leftLayout->addWidget(ObjectView, 1);
  left->setMinimumWidth(Tw(2000));

  // Right: the tabs and the description label.
  auto* right = new QWidget(central);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  MainTab = new QTabWidget(right);
  MainTab->setObjectName("MainTab");
  auto* rawTab = new QWidget(MainTab);
  auto* rawLayout = new QHBoxLayout(rawTab);
  rawLayout->setContentsMargins(Tw(100), Tw(100), Tw(100), Tw(100));
  ObjectDataView = new QTreeWidget(rawTab);
  ObjectDataView->setObjectName("ObjectDataView");
  ObjectDataView->setColumnCount(2);
  ObjectDataView->setHeaderLabels({"[off]", "Value"});
  ObjectDataView->setRootIsDecorated(false);
  ObjectDataView->setUniformRowHeights(true);
  ObjectDataView->setSelectionMode(QAbstractItemView::SingleSelection);
  ObjectDataView->setAllColumnsShowFocus(true);
  // Lets eventFilter turn Return or Enter in the raw data tree into EditRawData, in the same way
  // as a double-click does.
  ObjectDataView->installEventFilter(this);
  rawLayout->addWidget(ObjectDataView, 3);
  auto* watch = new QGroupBox("Watch from offset", rawTab);
  auto* watchLayout = new QVBoxLayout(watch);
  auto* bounds = new QHBoxLayout;
  WatchFrom = new QLineEdit(watch);
  WatchFrom->setObjectName("WatchFrom");
  WatchTo = new QLineEdit(watch);
  WatchTo->setObjectName("WatchTo");
  bounds->addWidget(WatchFrom);
  bounds->addWidget(WatchTo);
  watchLayout->addLayout(bounds);
  WatchList = new QListWidget(watch);
  WatchList->setObjectName("WatchList");
  watchLayout->addWidget(WatchList, 1);
  rawLayout->addWidget(watch, 1);
  MainTab->addTab(rawTab, "Raw data");
  pageHost_ = new QWidget(MainTab);
  pageHost_->setObjectName("PageHost");
  auto* pageLayout = new QVBoxLayout(pageHost_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  // The page host is tab index 1 only because the raw tab was added first at index 0; the
  // setTabVisible call below depends on that order.
  MainTab->addTab(pageHost_, "");
  // The page tab shows only while a file has a page to show in it.
  MainTab->setTabVisible(1, false);
  rightLayout->addWidget(MainTab, 1);
  lblObjectName = new QLabel(right);
  lblObjectName->setObjectName("lblObjectName");
  rightLayout->addWidget(lblObjectName);
  right->setMinimumWidth(Tw(2000));

  auto* splitter = new QSplitter(Qt::Horizontal, central);
  splitter->setObjectName("Splitter");
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 2);
  top->addWidget(splitter, 1);

  Bar = new QStatusBar(this);
  Bar->setObjectName("Bar");
  // Two panels, named BarPanel1 and BarPanel2: the first keeps its natural width (stretch 0) and
  // the second takes up the remaining space; StatusText finds them by these names.
  for (int i = 1; i <= 2; ++i) {
    auto* panel = new QLabel(Bar);
    panel->setObjectName(QString("BarPanel%1").arg(i));
    Bar->addWidget(panel, i == 1 ? 0 : 1);
  }
  setStatusBar(Bar);

  mnuPopup = new QMenu(this);
  mnuPopup->setObjectName("mnuPopup");
  mnuNew = mnuPopup->addAction("Add...");
  mnuNew->setObjectName("mnuNew");
  mnuCopy = mnuPopup->addAction("Copy");
  mnuCopy->setObjectName("mnuCopy");
  mnuCut = mnuPopup->addAction("Cut");
  mnuCut->setObjectName("mnuCut");
  mnuPaste = mnuPopup->addAction("Paste...");
  mnuPaste->setObjectName("mnuPaste");
  mnuDel = mnuPopup->addAction("Delete...");
  mnuDel->setObjectName("mnuDel");
  connect(mnuNew, &QAction::triggered, this, [this] { AddRecord(); });
  connect(mnuCopy, &QAction::triggered, this, [this] { CopySelected(); });
  connect(mnuCut, &QAction::triggered, this, [this] { CutSelected(); });
  connect(mnuPaste, &QAction::triggered, this, [this] { PasteRecord(); });
  connect(mnuDel, &QAction::triggered, this, [this] { DeleteSelected(); });

  JvDialog = new JvFileDialog(this);
  JvDialog->setObjectName("JvDialog");

  connect(chkSort, &QCheckBox::clicked, this, [this] { RefreshObjectList(); });
  connect(ObjectView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex&, const QModelIndex&) {
            // While filling_ is set, the current item changes caused by refilling the list do not
            // trigger ShowCurrentItem.
            if (!filling_) ShowCurrentItem();
          });
  connect(ObjectDataView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { EditRawData(); });
  connect(MainTab, &QTabWidget::currentChanged, this, [this](int) { UpdatePageVisibility(); });
  auto watchChanged = [this] {
    // Any std::exception thrown by ShowWatchList is dropped, so watch bounds that are only partly
    // typed raise no message box.
    try {
      ShowWatchList(selected_);
    } catch (const std::exception&) {
    }
  };
  connect(WatchFrom, &QLineEdit::textChanged, this, watchChanged);
  connect(WatchTo, &QLineEdit::textChanged, this, watchChanged);

  auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  // WindowShortcut makes Ctrl+F work wherever the focus lies inside this window.
  findKey->setContext(Qt::WindowShortcut);
  connect(findKey, &QShortcut::activated, this, [this] { Find(); });

  // Starts at 733 by 466 pixels (11000 and 7000 twips divided by 15).
  resize(Tw(11000), Tw(7000));
}

void frmTXTEditor::BuildToolbar() {
  MainToolbar = addToolBar("Main");
  MainToolbar->setObjectName("MainToolbar");
  MainToolbar->setMovable(false);
  kz::AddToolButtons(MainToolbar,
                     {{"open", "Open", nullptr, QStyle::SP_DialogOpenButton},
                      {"save", "Save", nullptr, QStyle::SP_DialogSaveButton},
                      {"kz", "Kz", nullptr, QStyle::SP_MediaPlay},
                      {"desc", "Descriptions", nullptr, QStyle::SP_FileDialogDetailedView},
                      {"about", "About", nullptr, QStyle::SP_MessageBoxInformation}},
                     buttons_, [this](const std::string& key) { ToolbarAction(key); });
  mnuOpen = new QMenu(this);
  mnuOpen->setObjectName("mnuOpen");
  // MenuButtonPopup splits the button: a click on the button sends "open" with an empty menu key,
  // and the arrow opens the menu.
  buttons_["open"]->setMenu(mnuOpen);
  buttons_["open"]->setPopupMode(QToolButton::MenuButtonPopup);
  mnuSave = new QMenu(this);
  mnuSave->setObjectName("mnuSave");
  for (const char* key : {"save", "export"}) {
    QAction* a = mnuSave->addAction(key);
    a->setObjectName(QString("mnuSave_") + key);
    // The key is stored as the action's data, and ToolbarAction receives it as menuKey: "export"
    // runs ExportData, and any other key runs SaveTFile.
    a->setData(QString(key));
  }
  buttons_["save"]->setMenu(mnuSave);
  buttons_["save"]->setPopupMode(QToolButton::MenuButtonPopup);
  connect(mnuOpen, &QMenu::triggered, this,
          [this](QAction* a) { ToolbarAction("open", S(a->data().toString())); });
  connect(mnuSave, &QMenu::triggered, this,
          [this](QAction* a) { ToolbarAction("save", S(a->data().toString())); });
}

QToolButton* frmTXTEditor::Button(const std::string& key) const {
  // Gives null for a key that AddToolButtons did not register.
  auto it = buttons_.find(key);
  return it == buttons_.end() ? nullptr : it->second;
}

QString frmTXTEditor::StatusText(int panel) const {
  // Gives an empty text when no panel has the number asked for; only 1 and 2 exist.
  auto* label = Bar->findChild<QLabel*>(QString("BarPanel%1").arg(panel));
  return label ? label->text() : QString();
}

// ---- opening the window ---------------------------------------------------------------

void frmTXTEditor::InitWindow() {
  // MyShow calls this every time the window is shown, but the flag is set before any work, so the
  // setup runs only once, and a setup that throws is not tried again.
  if (initialised_) return;
  initialised_ = true;
  try {
    auto* pageLayout = static_cast<QVBoxLayout*>(pageHost_->layout());
    for (int slot = 0; slot < kPageSlots; ++slot) {
      const PageFactory& make = Factories()[static_cast<size_t>(slot)];
      // Empty factories and factories that return no page are skipped, so pages_ may hold fewer
      // than kPageSlots pages, and its indexes need not match the slot numbers.
      if (!make) continue;
      EditorPage* page = make(pageHost_);
      if (!page) continue;
      page->setObjectName(PageControlName(slot));
      page->setVisible(false);
      pageLayout->addWidget(page);
      pages_.push_back(page);
      // One handler for the change event of every page.
      connect(page, &EditorPage::OnObjectChanged, this, [this](TXTObjectRef r) { OnPageChanged(std::move(r)); });
    }
    if (!parser_) parser_ = std::make_shared<clsTxtParser>();
    // Without Settings the recent list is empty, and the Open menu then holds only the VFS item.
    recent_ = Settings ? Settings->LoadRecentTFiles() : std::vector<std::string>();
    RebuildOpenMenu();
  } catch (const std::exception& e) {
    // Any std::exception thrown during setup is shown as a critical message, and the window stays
    // open with whatever had been built before the error.
    platform::Ui::Instance().MsgBox("Error in TXT Editor Init: " + Describe(e), platform::vbCritical,
                                    kz::GetAppTitle(), this);
  }
}

void frmTXTEditor::MyShow(bool modal, QWidget* owner) {
  InitWindow();
  UpdateCaption();
  MainTab->setCurrentIndex(0);
  SelectEditor(-1);
  ObjectDataView->setColumnWidth(0, Tw(900));
  if (Settings) {
    chkSort->setChecked(kz::CLng(Settings->ReadRegValue(kSection, "Sort", 4, kz::Variant(int32_t{1}))) != 0);
    int32_t mode = kz::CLng(Settings->ReadRegValue(kSection, "NameIdx", 4, kz::Variant(int32_t{0})));
    // Clamps the stored mode because it indexes the three radio buttons: a stored 5 or -1 becomes
    // 0 (Name); without Settings, listMode_ keeps its current value and only the sort box is set.
    if (mode < 0 || mode > 2) mode = 0;
    listMode_ = mode;
  } else {
    chkSort->setChecked(true);
  }
  rbName[static_cast<size_t>(listMode_)]->setChecked(true);
  ObjectList->SetHeaderText(0, rbName[static_cast<size_t>(listMode_)]->text());

  // Reparenting keeps Qt::Window among the flags, so the editor stays a top-level window over its
  // owner instead of being embedded in it.
  if (owner && parentWidget() != owner) setParent(owner, windowFlags() | Qt::Window);
  if (modal) setWindowModality(Qt::ApplicationModal);
  show();
  EnableRecordCommands(false);
  // The Name mode can only be chosen when the descriptions load; without Settings it is disabled.
  rbName[0]->setEnabled(Settings ? Settings->LoadDescriptions() : false);
  if (Settings) Button("kz")->setToolTip(Q(Settings->KzEXEPath()));
  UpdatePaste();
  RefreshObjectList();
}

void frmTXTEditor::RebuildOpenMenu() {
  // The menu is rebuilt from scratch: the VFS item and a separator first, then the recent files
  // numbered from 1, each carrying its path as data for ToolbarAction.
  mnuOpen->clear();
  QAction* vfs = mnuOpen->addAction("Open from VFS");
  vfs->setData(QString("vfs://"));
  vfs->setObjectName("mnuOpenVFS");
  mnuOpen->addSeparator();
  int32_t n = 1;
  for (const std::string& path : recent_) {
    QAction* a = mnuOpen->addAction(Q(RecentMenuText(n, path)));
    a->setData(Q(path));
    ++n;
  }
}

void frmTXTEditor::StoreRecent() {
  // Saves the list when Settings exists, but always rebuilds the menu, so the menu follows recent_
  // even when nothing can be saved.
  if (Settings) Settings->SaveRecentTFiles(recent_);
  RebuildOpenMenu();
}

void frmTXTEditor::UpdatePaste() {
  clsRecordClipboard& clip = clsRecordClipboard::Instance();
  clip.SetMode(clip.Mode());
  // Paste is enabled according to the clipboard, not the window's record state; it is refreshed
  // here, before each popup and whenever the record commands change.
  mnuPaste->setEnabled(clip.CanPaste());
}

void frmTXTEditor::EnableRecordCommands(bool on) {
  // Paste is left out on purpose: EnableRecordCommands(false) still leaves it enabled whenever the
  // clipboard can paste.
  mnuNew->setEnabled(on);
  mnuCopy->setEnabled(on);
  mnuCut->setEnabled(on);
  mnuDel->setEnabled(on);
  if (QToolButton* save = Button("save")) save->setEnabled(on);
  UpdatePaste();
}

// ---- toolbar ---------------------------------------------------------------------------

void frmTXTEditor::ToolbarAction(const std::string& button, const std::string& menuKey) {
  try {
    // A button key that matches none of these does nothing.
    if (button == "open") {
      OpenFile(menuKey);
    } else if (button == "save") {
      if (menuKey == "export")
        ExportData();
      else
        SaveTFile();
    } else if (button == "kz") {
      kz::RunGame(this);
    } else if (button == "desc") {
      if (DescEditorOpener())
        DescEditorOpener()(this);
      else
        platform::Ui::Instance().MsgBox("The text resource editor is not available yet.",
                                        platform::vbInformation, kTitle, this);
    } else if (button == "about") {
      // The about box, modal over this window.
      if (kz::GetLauncherSlots().ShowAbout)
        kz::GetLauncherSlots().ShowAbout(this);
      else
        platform::Ui::Instance().MsgBox("The about box is not available yet.", platform::vbInformation, kTitle,
                                        this);
    }
  } catch (const std::exception& e) {
    // An error from any toolbar action is reported in a critical box instead of leaving the slot.
    Msg(Describe(e), platform::vbCritical);
  }
}

// ---- keys, mouse and drops -------------------------------------------------------------

void frmTXTEditor::ShowPopup(const QPoint& globalPos) {
  // Refreshes the Paste item at the moment the menu opens, so it matches the current clipboard.
  UpdatePaste();
  mnuPopup->popup(globalPos);
}

void frmTXTEditor::DropFiles(const QMimeData* data) {
  if (!data) return;
  // URLs that are not local files are skipped; only the first local file is opened, and the rest
  // of the drop is ignored.
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      OpenFile(S(url.toLocalFile()));  // the first file of the drop only
      return;
    }
  }
}

bool frmTXTEditor::eventFilter(QObject* watched, QEvent* event) {
  // The list counts as hit whether the event came to the view itself or to its viewport.
  const bool onList = watched == ObjectView || watched == ObjectView->viewport();
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      // Delete only counts on the view, because key events come to the view and not to the
      // viewport.
      if (watched == ObjectView && k->key() == Qt::Key_Delete) {
        DeleteSelected();
        // Returning true consumes the event, so the widget never sees a key, click or drop handled
        // here.
        return true;
      }
      if (watched == ObjectDataView && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        EditRawData();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (onList && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ShowPopup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
      if (onList) {
        auto* d = static_cast<QDropEvent*>(event);
        if (d->mimeData() && d->mimeData()->hasUrls()) {
          // Accepting drag enter and drag move when URLs are present is what allows the Drop event
          // to arrive; other data is passed on to the base class.
          d->acceptProposedAction();
          return true;
        }
      }
      break;
    case QEvent::Drop:
      if (onList) {
        auto* d = static_cast<QDropEvent*>(event);
        // Every drop on the list is accepted; DropFiles then ignores data that holds no local
        // file.
        d->acceptProposedAction();
        DropFiles(d->mimeData());
        return true;
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}
