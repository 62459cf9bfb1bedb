/*
 * Shows one galaxy object on three tabs: its raw attributes, a list of formatted properties with
 * three display options, and a type-file editor page with the object's record. ShowObject stores
 * the parser and object, picks the embedded page, fills both lists, shows the record and picks a
 * current property. The commands change the object, either through a dialog or directly, then
 * refill both lists and emit OnPropertiesChanged. The radio buttons set showNames_, unit_ and
 * hexa_, which FormatPropertyValue reads. Init loads these options from the settings and Term
 * saves them; current_ is the property behind the selected row, found through that row's tag.
 */
#include "galaxy/GalObject.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/AppError.h"
#include "core/Common.h"
#include "core/KzConst.h"
#include "core/Settings.h"
#include "core/ui/CommonUi.h"
#include "core/ui/GenericUi.h"
#include "galaxy/GalEdit.h"
#include "galaxy/model/GalaxyEditorRules.h"
#include "galaxy/model/GalaxyParser.h"
#include "galaxy/model/GalaxyTables.h"
#include "galaxy/model/GalaxyValues.h"
#include "platform/Ui.h"
#include "txteditor/EditorPage.h"
#include "txteditor/TXTEditor.h"
#include "typefiles/Archive.h"

using namespace mdlGalaxyEditorRules;

namespace {

// The section under which the three display options are stored as numbers.
constexpr const char* kSettingsSection = "GE\\GalObjectEditor";
// The tag is kept on column 0 of a property row. A row without one, such as the sector string ID,
// selects no property.
constexpr int kTagRole = Qt::UserRole + 2;  // a property row's attribute name

// Conversions between UTF-8 std::string and QString, used for every text shown or read back.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }
// Twips to pixels at 15 per pixel, truncated: 2400 gives 160 and 100 gives 6.
int Tw(int twips) { return twips / 15; }

std::string ValueText(const kz::Variant& v) { return kz::CStr(v); }

// A table look-up by a stored value; the value's own text when it is no number.
std::string LookupByValue(const kz::NameTable& names, const kz::Variant& v, bool naOutside) {
  int32_t n = 0;
  // A value GalaxyNumber cannot read as a number is shown as its own text and never looked up; n
  // is only used after a successful read.
  if (!mdlGalaxy::GalaxyNumber(v, n)) return ValueText(v);
  return kz::LookupName(names, n, naOutside);
}

}  // namespace

namespace {
// No name is cut short: the name column widens to the longest name shown, and does
// not narrow again (it does not jump from one object to the next).
void FitNameColumn(QTreeWidget* list) {
  // The margin is twice the focus frame margin plus one on each side. With a margin of 2 that is 6
  // pixels, plus one average character width of slack.
  const QFontMetrics fm(list->font());
  const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
  // Starting from the current width is what keeps the column from narrowing.
  int wanted = list->columnWidth(0);
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    wanted = std::max(wanted, fm.horizontalAdvance(list->topLevelItem(i)->text(0)) + margins + fm.averageCharWidth());
  if (wanted > list->columnWidth(0)) list->setColumnWidth(0, wanted);
}
}  // namespace

// Builds the three tabs, the property menu and the connections. It ends by checking the default
// buttons and calling TakeOptions, so the option fields match the buttons before any settings are
// loaded.
ucGalObject::ucGalObject(QWidget* parent) : QWidget(parent) {
  setObjectName("ObjectEdit");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  MainTab = new QTabWidget(this);
  MainTab->setObjectName("MainTab");
  top->addWidget(MainTab);

  // A flat two-column list with single selection, whose name column starts at 160 pixels.
  auto makeList = [](QWidget* host, const char* name) {
    auto* list = new QTreeWidget(host);
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setHeaderLabels({"Name", "Value"});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, Tw(2400));
    return list;
  };

  // Tab 0: the raw attributes.
  auto* rawTab = new QWidget(MainTab);
  auto* rawLayout = new QVBoxLayout(rawTab);
  rawLayout->setContentsMargins(Tw(100), Tw(100), Tw(100), Tw(100));
  RawView = makeList(rawTab, "RawView");
  rawLayout->addWidget(RawView);
  MainTab->addTab(rawTab, "Raw data");

  // Tab 1: the property list and its options.
  auto* propTab = new QWidget(MainTab);
  auto* propLayout = new QVBoxLayout(propTab);
  propLayout->setContentsMargins(Tw(100), Tw(100), Tw(100), Tw(100));
  auto* options = new QHBoxLayout;
  Frame1 = new QGroupBox(propTab);
  Frame1->setObjectName("Frame1");
  auto* f1 = new QHBoxLayout(Frame1);
  // Index 0 means show names and index 1 means show IDs.
  const char* nameTexts[2] = {"Name", "ID"};
  const char* nameTips[2] = {"Show names of objects", "Show IDs of objects"};
  for (size_t i = 0; i < 2; ++i) {
    rbName[i] = new QRadioButton(nameTexts[i], Frame1);
    rbName[i]->setObjectName(QString("rbName%1").arg(i));
    rbName[i]->setToolTip(nameTips[i]);
    f1->addWidget(rbName[i]);
    // Either button sets showNames_ from whether the names button is checked, so both share one
    // handler.
    connect(rbName[i], &QRadioButton::clicked, this, [this] { SetShowNames(rbName[0]->isChecked()); });
  }
  Frame2 = new QGroupBox(propTab);
  Frame2->setObjectName("Frame2");
  auto* f2 = new QHBoxLayout(Frame2);
  const char* unitTexts[3] = {"Meters", "Game units", "Miles"};
  for (size_t i = 0; i < 3; ++i) {
    rbDistUnits[i] = new QRadioButton(unitTexts[i], Frame2);
    rbDistUnits[i]->setObjectName(QString("rbDistUnits%1").arg(i));
    f2->addWidget(rbDistUnits[i]);
    // The index is captured by value: 0 is metres, 1 game units and 2 miles, as SetDistanceUnit
    // expects.
    connect(rbDistUnits[i], &QRadioButton::clicked, this, [this, i] { SetDistanceUnit(static_cast<int32_t>(i)); });
  }
  Frame3 = new QGroupBox(propTab);
  Frame3->setObjectName("Frame3");
  auto* f3 = new QHBoxLayout(Frame3);
  const char* hexTexts[2] = {"Hexa", "Decadic"};
  const char* hexTips[2] = {"Show numbers in hexadecimal format", "Show numbers in decadic format"};
  for (size_t i = 0; i < 2; ++i) {
    rbHexa[i] = new QRadioButton(hexTexts[i], Frame3);
    rbHexa[i]->setObjectName(QString("rbHexa%1").arg(i));
    rbHexa[i]->setToolTip(hexTips[i]);
    f3->addWidget(rbHexa[i]);
    // Index 0 is hexadecimal; either button reads the state of that one.
    connect(rbHexa[i], &QRadioButton::clicked, this, [this] { SetHexa(rbHexa[0]->isChecked()); });
  }
  options->addWidget(Frame1);
  options->addWidget(Frame2);
  options->addWidget(Frame3);
  options->addStretch(1);
  PropView = makeList(propTab, "PropView");
  // The list takes all spare height; the option boxes sit in one row beneath it.
  propLayout->addWidget(PropView, 1);
  propLayout->addLayout(options);
  MainTab->addTab(propTab, "Object info");

  // Tab 2: the embedded pages, made by the type-file editor's page factories.
  pageHost_ = new QWidget(MainTab);
  pageHost_->setObjectName("PageHost");
  auto* pageLayout = new QVBoxLayout(pageHost_);
  pageLayout->setContentsMargins(Tw(50), Tw(75), Tw(75), Tw(75));
  // A slot with no factory, a factory that throws, or one that returns null leaves that page null.
  // Each later use of ShipEdit, WareEdit or embedded_ checks for null.
  auto makePage = [&](int slot, const char* name) -> EditorPage* {
    frmTXTEditor::PageFactory make = frmTXTEditor::PageFactoryOf(slot);
    if (!make) return nullptr;
    EditorPage* page = nullptr;
    try {
      page = make(pageHost_);
    } catch (const std::exception&) {
      return nullptr;
    }
    if (!page) return nullptr;
    page->setObjectName(name);
    // Pages start hidden; ChooseEmbeddedPage shows at most the one it chose.
    page->setVisible(false);
    pageLayout->addWidget(page);
    return page;
  };
  ShipEdit = makePage(frmTXTEditor::kShipPage, "ShipEdit");
  WareEdit = makePage(frmTXTEditor::kWarePage, "WareEdit");
  // The record tab has no caption until a record's name is shown on it.
  MainTab->addTab(pageHost_, "");

  mnuProp = new QMenu(this);
  mnuProp->setObjectName("mnuProp");
  mnuPropEdit = mnuProp->addAction("Edit");
  mnuPropEdit->setObjectName("mnuPropEdit");
  QFont bold = mnuPropEdit->font();
  bold.setBold(true);
  mnuPropEdit->setFont(bold);
  // Edit is the default action, shown bold.
  mnuProp->setDefaultAction(mnuPropEdit);
  mnuProp->addSeparator()->setObjectName("mnuPropSep");
  mnuPropAdd = mnuProp->addAction("Add property...");
  mnuPropAdd->setObjectName("mnuPropAdd");
  mnuPropDelete = mnuProp->addAction("Remove property...");
  mnuPropDelete->setObjectName("mnuPropDelete");
  mnuProp->addSeparator()->setObjectName("mnuPropSep2");
  mnuPropAddCoords = mnuProp->addAction("Add coordinates");
  mnuPropAddCoords->setObjectName("mnuPropAddCoords");
  mnuPropRemoveCoords = mnuProp->addAction("Remove coordinates...");
  mnuPropRemoveCoords->setObjectName("mnuPropRemoveCoords");
  connect(mnuPropEdit, &QAction::triggered, this, [this] { EditProperty(); });
  connect(mnuPropAdd, &QAction::triggered, this, [this] { AddNewProperty(); });
  connect(mnuPropDelete, &QAction::triggered, this, [this] { DeleteProperty(); });
  connect(mnuPropAddCoords, &QAction::triggered, this, [this] { AddCoordinates(); });
  connect(mnuPropRemoveCoords, &QAction::triggered, this, [this] { RemoveCoordinates(); });

  // Every change of the current row recomputes current_ from that row's tag.
  connect(PropView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item, QTreeWidgetItem*) { SelectProperty(item); });
  connect(PropView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { EditProperty(); });
  // Key presses arrive at the list, but mouse releases arrive at its viewport, so the filter is
  // installed on both.
  PropView->installEventFilter(this);
  PropView->viewport()->installEventFilter(this);

  // The page starts on its property tab with "ID", "Meters" and "Hexa".
  MainTab->setCurrentIndex(1);
  rbName[1]->setChecked(true);
  rbDistUnits[0]->setChecked(true);
  rbHexa[0]->setChecked(true);
  TakeOptions();
}

ucGalObject::~ucGalObject() = default;

// ---- showing ----------------------------------------------------------------------------

void ucGalObject::ShowObject(GalaxyParserPtr parser, GalaxyObjectPtr obj) {
  // The order matters: the page must be chosen before ShowEmbeddedRecord uses it, and the property
  // list filled before SelectProperty picks a row from it.
  parser_ = std::move(parser);
  obj_ = std::move(obj);
  ChooseEmbeddedPage();
  // The property tab is captioned with the object's type name, or a fixed text when there is no
  // object.
  MainTab->setTabText(1, obj_ ? Q(obj_->ObjectTypeName() + " info") : QString("Object info"));
  FillRawList();
  FillPropertyList();
  ShowEmbeddedRecord();
  SelectProperty(nullptr);
}

void ucGalObject::ChooseEmbeddedPage() {
  embedded_ = nullptr;
  if (obj_) {
    // Main type code 1 selects the ship page, any other nonzero code the ware page, and 0 selects
    // no page.
    const int32_t code = mdlGalaxy::GalaxyMainTypeCode(obj_->otype());
    if (code == 1)
      embedded_ = ShipEdit;
    else if (code != 0)
      embedded_ = WareEdit;
  }
  if (ShipEdit) ShipEdit->setVisible(embedded_ != nullptr && embedded_ == ShipEdit);
  if (WareEdit) WareEdit->setVisible(embedded_ != nullptr && embedded_ == WareEdit);
}

// The tab is enabled and made visible together, or neither.
void ucGalObject::OfferRecordTab(bool offered) {
  MainTab->setTabEnabled(2, offered);
  MainTab->setTabVisible(2, offered);
}

void ucGalObject::ShowEmbeddedRecord() {
  // The record tab is offered only when this object's record is on its page: otherwise
  // the page shows nothing or what it showed before, which is not this object's. It is
  // set once, after the record is shown, so that a tab looked at stays the current one
  // from record to record.
  const bool shown = ShowRecordOnEmbeddedPage();
  // Without a shown record the caption is cleared, so no earlier record's name remains.
  if (!shown) MainTab->setTabText(2, QString());
  OfferRecordTab(shown);
}

bool ucGalObject::ShowRecordOnEmbeddedPage() {
  try {
    if (!embedded_ || !obj_ || !Archive) return false;
    // The type file is chosen by the object's type through GalaxyTypeFiles; a missing file shows
    // nothing.
    TxtParserRef file = Archive->GetFile(mdlGalaxy::GalaxyTypeFiles.At(obj_->otype()));
    if (!file) return false;
    const kz::Variant s = obj_->subtype();
    TXTObjectRef record;
    // A string subtype is looked up as a record ID. Otherwise it is a position: empty gives 0, a
    // number gives itself, and anything unreadable gives -1.
    if (s.IsString()) {
      record = file->FindID(s.AsString());
    } else {
      int32_t position = 0;
      if (!s.IsEmpty() && !mdlGalaxy::GalaxyNumber(s, position)) position = -1;
      record = file->FindIndex(position);
    }
    if (!record) return false;
    MainTab->setTabText(2, Q(record->ObjectName()));
    // The record's otype is set to the object's main type code before the page sees it.
    record->otype = mdlGalaxy::GalaxyMainTypeCode(obj_->otype());
    int32_t type = record->otype;
    embedded_->Init(file);
    embedded_->JvQueryInterfaceEx(type);
    // The type is read again from the record after JvQueryInterfaceEx, so ShowObject gets the
    // record's otype as it stands then.
    type = record->otype;
    embedded_->ShowObject(record, type);
    return true;
  } catch (const std::exception&) {
    // Showing the record is a courtesy: the lists are filled regardless.
    return false;
  }
}

// One row per property in the object's own order, each carrying the property key; the rows are
// added in one batch.
void ucGalObject::FillRawList() {
  RawView->clear();
  if (!obj_) return;
  QList<QTreeWidgetItem*> rows;
  for (const PropertyPtr& p : *obj_) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, Q(p->Name));
    item->setText(1, Q(ValueText(p->Value)));
    kz::SetItemKey(item, p->key());
    rows.push_back(item);
  }
  RawView->addTopLevelItems(rows);
  FitNameColumn(RawView);
}

void ucGalObject::AddPropRow(const std::string& caption, const std::string& value, const std::string& tag) {
  auto* item = new QTreeWidgetItem(PropView);
  item->setText(0, Q(caption));
  item->setText(1, Q(value));
  // An empty tag stores nothing, so the row selects no property.
  if (!tag.empty()) item->setData(0, kTagRole, Q(tag));
}

void ucGalObject::AddAttrRow(int32_t attrIndex) {
  const std::string& name = mdlGalaxy::GalaxyAttrNames.At(attrIndex);
  PropertyPtr p = obj_->Property(std::string_view(name));
  // A property the object lacks adds no row, so the list holds only the attributes present.
  if (!p) return;
  AddPropRow(mdlGalaxy::GalaxyAttrCaptions.At(attrIndex), FormatPropertyValue(*obj_, *p), p->key());
}

void ucGalObject::FillPropertyList() {
  // The selected row index is remembered across the refill. Only an index above zero is selected
  // again.
  const int32_t remembered = kz::GetListViewSelIndex(PropView);
  PropView->clear();
  if (obj_) {
    // These fixed indices into the attribute tables set the order of the rows.
    for (int32_t i : {0, 1, 2, 7, 6, 21}) AddAttrRow(i);
    // A gate ID is shown by its name in GateIdNames. If the lookup gives empty text, the raw value
    // is shown instead.
    auto gateIdRow = [&](const char* name, const char* caption) {
      PropertyPtr p = obj_->Property(std::string_view(name));
      if (!p) return;
      std::string text = LookupByValue(mdlGalaxy::GateIdNames, p->Value, false);
      if (text.empty()) text = ValueText(p->Value);
      AddPropRow(caption, text, name);
    };
    gateIdRow("gid", "Gate - ID");
    // Only gates get a target sector row, shown as an ID when names are off; it is tagged
    // "gtsector".
    if (obj_->otype() == mdlGalaxy::kGalGate)
      AddPropRow("Gate - target sector", parser_ ? parser_->GetTargetSectorName(obj_, !showNames_) : std::string(),
                 "gtsector");
    for (int32_t i : {14, 15}) AddAttrRow(i);
    gateIdRow("gtid", "Gate - target gate ID");
    for (int32_t i : {9, 10, 11, 18, 19, 20}) AddAttrRow(i);
    // Only sectors get a string ID row; it has no tag.
    if (obj_->otype() == mdlGalaxy::kGalSector)
      AddPropRow("Sector - string ID", parser_ ? std::to_string(parser_->GetSectorStringID(obj_)) : std::string(), {});
    for (int32_t i : {3, 4, 5, 16, 17, 8}) AddAttrRow(i);
  }
  FitNameColumn(PropView);
  if (remembered > 0) kz::SelectListViewItem(PropView, remembered);
}

std::string ucGalObject::FormatPropertyValue(const clsGalaxyObject& obj, const clsProperty& prop) const {
  std::string name = prop.Name;
  // Names are compared lowercased, so "X" and "x" format alike.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const kz::Variant& v = prop.Value;
  if (name == "x" || name == "y" || name == "z") {
    // Sector coordinates are shown as stored; other objects' coordinates are converted to the
    // chosen distance unit.
    if (obj.otype() == mdlGalaxy::kGalSector) return ValueText(v);
    return FormatDistanceValue(v, unit_);
  }
  if (name == "r") return LookupByValue(mdlKzConst::RaceNames, v, true);
  if (name == "t") return obj.ObjectTypeName();
  if (name == "s") {
    if (!parser_) return ValueText(v);
    // shared_from_this requires obj to be owned by a shared_ptr. The subtype is asked for with
    // mode 0 when names are shown and 1 for IDs.
    GalaxyObjectPtr self = std::const_pointer_cast<clsGalaxyObject>(obj.shared_from_this());
    return parser_->GetObjectSubType(self, showNames_ ? 0 : 1);
  }
  // Colour and angle properties follow the hexadecimal option.
  if (name == "color" || name == "ff" || name == "fc" || name == "fn") return FormatColourValue(v, hexa_);
  if (name == "atype") return LookupByValue(mdlGalaxy::AsteroidTypeNames, v, true);
  if (name == "a" || name == "b" || name == "g") return FormatAngleValue(v, hexa_);
  return ValueText(v);
}

std::string ucGalObject::GetAttrCaption(const clsProperty& prop) const {
  int32_t index = 0;
  // A name not found in GalaxyAttrNames has an empty caption.
  if (!kz::FindStringIndex(prop.Name, mdlGalaxy::GalaxyAttrNames, index)) return {};
  return mdlGalaxy::GalaxyAttrCaptions.At(index);
}

void ucGalObject::SelectProperty(QTreeWidgetItem* item) {
  // With no item given, the current row counts only when it is selected. Failing that, the first
  // row is used, so after a refill a property is current whenever the list has rows.
  if (!item) {
    item = PropView->currentItem();
    if (item && !item->isSelected()) item = nullptr;
    if (!item && PropView->topLevelItemCount() > 0) item = PropView->topLevelItem(0);
  }
  // current_ is cleared first, so no object or an untagged row leaves no current property.
  current_.reset();
  if (!item || !obj_) return;
  const QString tag = item->data(0, kTagRole).toString();
  if (tag.isEmpty()) return;
  current_ = obj_->Property(std::string_view(S(tag)));
}

// ---- commands -----------------------------------------------------------------------------

void ucGalObject::Changed() {
  // Both lists are refilled before the signal, so listeners see the page already up to date.
  FillPropertyList();
  FillRawList();
  emit OnPropertiesChanged(obj_);
}

void ucGalObject::EditProperty() {
  try {
    if (!obj_ || !current_) return;
    // A sector's type cannot be edited; the user is told and nothing opens.
    if (current_->Name == "t" && obj_->otype() == mdlGalaxy::kGalSector) {
      platform::Ui::Instance().MsgBox(kSectorTypeFixed, platform::vbExclamation, kz::GetAppTitle(), window());
      return;
    }
    frmGalEdit dialog(window());
    dialog.ShowProperty(parser_, obj_, current_, true, window());
    // Only a result of 1 counts as accepted; anything else leaves the lists as they were.
    if (dialog.ModalResult == 1) Changed();
  } catch (const std::exception& e) {
    platform::Ui::Instance().MsgBox(e.what(), platform::vbCritical, kz::GetAppTitle(), window());
  }
}

void ucGalObject::AddNewProperty() {
  try {
    if (!obj_) return;
    auto prop = std::make_shared<clsProperty>();
    frmGalEdit dialog(window());
    dialog.NewProperty(parser_, obj_, prop, true, this);
    // The dialog fills prop; the object gets the property only when the dialog is accepted.
    if (dialog.ModalResult == 1) {
      obj_->AddProperty(prop->Name, prop->Value);
      Changed();
    }
  } catch (const std::exception& e) {
    platform::Ui::Instance().MsgBox(e.what(), platform::vbCritical, kz::GetAppTitle(), window());
  }
}

void ucGalObject::DeleteProperty() {
  try {
    if (!obj_ || !current_) return;
    // A sector's type can be neither changed nor removed.
    if (current_->Name == "t" && obj_->otype() == mdlGalaxy::kGalSector) {
      platform::Ui::Instance().MsgBox(kSectorTypeFixed, platform::vbExclamation, kz::GetAppTitle(), window());
      return;
    }
    const int32_t answer = platform::Ui::Instance().MsgBox(DeletePropertyQuestion(GetAttrCaption(*current_)),
                                                           platform::vbYesNo | platform::vbQuestion,
                                                           kz::GetAppTitle(), window());
    if (answer != platform::vbYes) return;
    // The property is removed by its key. The lists are refilled and SelectProperty picks a new
    // current property, since current_ still points at the removed one.
    obj_->RemoveProperty(current_->key());
    FillPropertyList();
    FillRawList();
    SelectProperty(nullptr);
    emit OnPropertiesChanged(obj_);
  } catch (const std::exception& e) {
    platform::Ui::Instance().MsgBox(e.what(), platform::vbCritical, kz::GetAppTitle(), window());
  }
}

void ucGalObject::AddCoordinates() {
  if (!obj_) return;
  // Only missing coordinates are added, each as a 16-bit zero; existing ones keep their values.
  for (const char* name : {"x", "y", "z"})
    if (!obj_->Property(std::string_view(name))) obj_->AddProperty(name, kz::Variant(int16_t{0}));
  Changed();
}

void ucGalObject::RemoveCoordinates() {
  if (!obj_) return;
  const int32_t answer = platform::Ui::Instance().MsgBox(kRemoveCoordsQuestion, platform::vbYesNo | platform::vbQuestion,
                                                         kz::GetAppTitle(), window());
  if (answer != platform::vbYes) return;
  // One confirmation removes all three, whichever of them are present.
  for (const char* name : {"x", "y", "z"}) obj_->RemoveProperty(name);
  Changed();
}

void ucGalObject::PreparePropertyMenu() {
  // Add coordinates is enabled while any of x, y and z is missing, and Remove while any is
  // present.
  mnuPropEdit->setEnabled(current_ != nullptr);
  mnuPropAdd->setEnabled(obj_ != nullptr);
  mnuPropDelete->setEnabled(obj_ != nullptr);
  if (!obj_) {
    mnuPropAddCoords->setEnabled(false);
    mnuPropRemoveCoords->setEnabled(false);
    return;
  }
  const bool hx = obj_->Property(std::string_view("x")) != nullptr;
  const bool hy = obj_->Property(std::string_view("y")) != nullptr;
  const bool hz = obj_->Property(std::string_view("z")) != nullptr;
  mnuPropAddCoords->setEnabled(!(hx && hy && hz));
  mnuPropRemoveCoords->setEnabled(hx || hy || hz);
}

// ---- options ------------------------------------------------------------------------------

void ucGalObject::SetShowNames(bool names) {
  showNames_ = names;
  // Unlike the other two options, this one refills the list only while the property tab is
  // current.
  rbName[names ? 0 : 1]->setChecked(true);
  if (MainTab->currentIndex() == 1) FillPropertyList();
}

void ucGalObject::SetDistanceUnit(int32_t unit) {
  // An out-of-range unit becomes metres: 5 or -1 gives 0.
  if (unit < 0 || unit > 2) unit = 0;
  unit_ = unit;
  rbDistUnits[static_cast<size_t>(unit)]->setChecked(true);
  FillPropertyList();
}

void ucGalObject::SetHexa(bool hexa) {
  hexa_ = hexa;
  rbHexa[hexa ? 0 : 1]->setChecked(true);
  FillPropertyList();
}

// Takes the options from the buttons; a unit stays 0 when no unit button is checked.
void ucGalObject::TakeOptions() {
  showNames_ = rbName[0]->isChecked();
  unit_ = 0;
  for (size_t i = 0; i < 3; ++i)
    if (rbDistUnits[i]->isChecked()) unit_ = static_cast<int32_t>(i);
  hexa_ = rbHexa[0]->isChecked();
}

void ucGalObject::LoadPageSettings() {
  // Defaults are names, metres and hexadecimal. A read that throws leaves that option and the ones
  // after it at their defaults.
  int32_t name = 1, units = 0, hexa = 1;
  if (Settings) {
    try {
      name = kz::CLng(Settings->ReadRegValue(kSettingsSection, "Name", kRegNumber, kz::Variant(int32_t{1})));
      units = kz::CLng(Settings->ReadRegValue(kSettingsSection, "Units", kRegNumber, kz::Variant(int32_t{0})));
      hexa = kz::CLng(Settings->ReadRegValue(kSettingsSection, "Hexa", kRegNumber, kz::Variant(int32_t{1})));
    } catch (const std::exception&) {
    }
  }
  // A stored unit outside the three choices counts as metres.
  if (units < 0 || units > 2) units = 0;
  // Any nonzero stored value means names, or hexadecimal.
  rbName[name != 0 ? 0 : 1]->setChecked(true);
  rbDistUnits[static_cast<size_t>(units)]->setChecked(true);
  rbHexa[hexa != 0 ? 0 : 1]->setChecked(true);
  TakeOptions();
  FillPropertyList();
}

void ucGalObject::SavePageSettings() {
  if (!Settings) return;
  // Written under the same keys LoadPageSettings reads: 0 or 1 for the flags and the unit as its
  // index.
  Settings->SaveRegValue(kSettingsSection, "Name", kz::Variant(int32_t{showNames_ ? 1 : 0}));
  Settings->SaveRegValue(kSettingsSection, "Units", kz::Variant(unit_));
  Settings->SaveRegValue(kSettingsSection, "Hexa", kz::Variant(int32_t{hexa_ ? 1 : 0}));
}

void ucGalObject::Init() {
  try {
    // Only the ship page is given a file here. The shown page is given its type file each time a
    // record is shown.
    if (Archive && ShipEdit) {
      TxtParserRef ships = Archive->GetFile("TShips");
      if (ships) ShipEdit->Init(ships);
    }
  } catch (const std::exception&) {
  }
  for (EditorPage* page : {ShipEdit, WareEdit}) {
    if (!page) continue;
    try {
      // Both pages only display records; a page that throws here is skipped.
      page->SetReadOnly(true);
    } catch (const std::exception&) {
    }
  }
  LoadPageSettings();
}

void ucGalObject::Term() { SavePageSettings(); }

// ---- keys and mouse -------------------------------------------------------------------------

bool ucGalObject::eventFilter(QObject* watched, QEvent* event) {
  try {
    if (watched == PropView && event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      // The keypad modifier is masked out, so keypad Insert and Delete match the plain checks
      // below.
      const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        EditProperty();
        return true;
      }
      // Ctrl+Insert copies the value column of the current row, and is consumed even when there is
      // no row.
      if (k->key() == Qt::Key_Insert && (mods & Qt::ControlModifier)) {
        if (QTreeWidgetItem* row = PropView->currentItem()) {
          QApplication::clipboard()->clear();
          QApplication::clipboard()->setText(row->text(1));
        }
        return true;
      }
      if (k->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        AddNewProperty();
        return true;
      }
      if (k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        DeleteProperty();
        return true;
      }
    }
    // On a right-button release the menu's items are enabled from the current state before it pops
    // up at the cursor.
    if (watched == PropView->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      PreparePropertyMenu();
      mnuProp->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    }
  } catch (const std::exception&) {
    // An exception from a handler is swallowed and the event counts as handled.
    return true;
  }
  // Every other event goes on to the base filter.
  return QWidget::eventFilter(watched, event);
}
