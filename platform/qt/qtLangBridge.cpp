#include "qtLangBridge.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "rttiComponent.h"

namespace {

std::string ToView(QString AText) { return AText.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString(); }

QString FromView(const std::string& AText) {
  return QString::fromStdString(AText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// One published property: a string with its getter and setter, or an object
// made on first use.
struct TQtProp {
  std::string m_sName;
  std::function<QString()> m_fnGet;
  std::function<void(const QString&)> m_fnSet;
  // When this is set the property is an object, and the getter and setter stay null.
  std::function<std::unique_ptr<TLangObject>()> m_fnMake;
};

struct TQtView {
  std::string m_sClassName;
  std::vector<TQtProp> m_aProps;
};

// TBase is TLangComponent for the form and its components and TLangObject for collection items, so
// that one lookup serves them all.
template <class TBase>
class TQtPropObject : public TBase {
public:
  explicit TQtPropObject(TQtView AView) : m_oView(std::move(AView)) {}

  std::string ClassName() const override { return m_oView.m_sClassName; }

  std::vector<TLangPropInfo> Properties() const override {
    std::vector<TLangPropInfo> v;
    for (const TQtProp& p : m_oView.m_aProps)
      v.push_back({p.m_sName, p.m_fnMake ? TLangPropKind::lpkObject : TLangPropKind::lpkString, p.m_fnSet != nullptr});
    return v;
  }

  std::string GetStrProp(const std::string& AName) const override {
    const TQtProp* p = Find(AName);
    return p && p->m_fnGet ? ToView(p->m_fnGet()) : std::string();
  }

  void SetStrProp(const std::string& AName, const std::string& AValue) override {
    const TQtProp* p = Find(AName);
    if (p && p->m_fnSet) p->m_fnSet(FromView(AValue));
  }

  TLangObject* GetObjProp(const std::string& AName) override {
    const TQtProp* p = Find(AName);
    if (!p || !p->m_fnMake) return nullptr;
    // Made once and then kept: the caller gets a borrowed pointer that stays valid as long as this
    // object lives.
    auto& slot = m_aObjects[p->m_sName];
    if (!slot) slot = p->m_fnMake();
    return slot.get();
  }

private:
  const TQtProp* Find(const std::string& AName) const {
    for (const TQtProp& p : m_oView.m_aProps)
      if (p.m_sName == AName) return &p;
    return nullptr;
  }

  TQtView m_oView;
  std::map<std::string, std::unique_ptr<TLangObject>> m_aObjects;
};

// Keeps no copy of the texts: each call fetches the whole list anew, so changes in the widget show
// at once. Put passes its index on unchecked.
class TQtStrings : public TLangStrings {
public:
  TQtStrings(std::function<QStringList()> AGet, std::function<void(int, const QString&)> APut)
      : m_fnGet(std::move(AGet)), m_fnPut(std::move(APut)) {}
  int Count() const override { return static_cast<int>(m_fnGet().size()); }
  std::string Get(int AIndex) const override { return ToView(m_fnGet().value(AIndex)); }
  void Put(int AIndex, const std::string& AValue) override { m_fnPut(AIndex, FromView(AValue)); }

private:
  std::function<QStringList()> m_fnGet;
  std::function<void(int, const QString&)> m_fnPut;
};

// Numbers the nodes of all levels in one sequence, each parent before its children: roots A (with
// children B and C) and D come out as A 0, B 1, C 2, D 3. Just the text of the first column is
// used.
class TQtTreeNodes : public TLangTreeNodes {
public:
  explicit TQtTreeNodes(QTreeWidget* ATree) : m_pTree(ATree) {}
  int Count() const override { return static_cast<int>(Nodes().size()); }
  std::string Text(int AIndex) const override {
    auto n = Nodes();
    return AIndex >= 0 && AIndex < static_cast<int>(n.size()) ? ToView(n[AIndex]->text(0)) : std::string();
  }
  void SetText(int AIndex, const std::string& AValue) override {
    auto n = Nodes();
    if (AIndex >= 0 && AIndex < static_cast<int>(n.size())) n[AIndex]->setText(0, FromView(AValue));
  }

private:
  // Walks the whole tree on each call, so an index holds only until nodes are added, removed or
  // moved.
  std::vector<QTreeWidgetItem*> Nodes() const {
    std::vector<QTreeWidgetItem*> v;
    std::function<void(QTreeWidgetItem*)> add = [&](QTreeWidgetItem* AItem) {
      v.push_back(AItem);
      for (int i = 0; i < AItem->childCount(); ++i) add(AItem->child(i));
    };
    if (m_pTree)
      for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) add(m_pTree->topLevelItem(i));
    return v;
  }
  QPointer<QTreeWidget> m_pTree;
};

// Items are made by index on first use and stay until the collection goes. An item view therefore
// has to read live data through its closures, not a text taken when it was made.
class TQtCollection : public TLangCollection {
public:
  TQtCollection(std::function<int()> ACount, std::function<TQtView(int)> AItemView)
      : m_fnCount(std::move(ACount)), m_fnItemView(std::move(AItemView)) {}
  int Count() const override { return m_fnCount(); }
  TLangObject* Item(int AIndex) override {
    if (AIndex < 0 || AIndex >= Count()) return nullptr;
    auto& slot = m_aItems[AIndex];
    if (!slot) slot = std::make_unique<TQtPropObject<TLangObject>>(m_fnItemView(AIndex));
    return slot.get();
  }

private:
  std::function<int()> m_fnCount;
  std::function<TQtView(int)> m_fnItemView;
  std::map<int, std::unique_ptr<TLangObject>> m_aItems;
};

// A string property read and written through a guarded object.
template <class T>
TQtProp StrProp(const char* AName, T* AObject, QString (T::*AGet)() const, void (T::*ASet)(const QString&)) {
  // The closures copy this guard instead of the bare pointer: once the object is deleted, a read
  // gives an empty string and a write does nothing.
  QPointer<T> o(AObject);
  return {AName, [o, AGet] { return o ? ((*o).*AGet)() : QString(); },
          [o, ASet](const QString& v) {
            if (o) ((*o).*ASet)(v);
          },
          nullptr};
}

// The parameter is a QWidget because toolTip is a member of QWidget: StrProp deduces T from the
// object and from the member pointers, and a QLabel* here would make them disagree.
TQtProp HintProp(QWidget* AWidget) { return StrProp("Hint", AWidget, &QWidget::toolTip, &QWidget::setToolTip); }

// What QAction::toolTip gives when no tool tip was set: the text without
// "..." and mnemonic marks.
QString AutoToolTip(QString AText) {
  AText.remove(QStringLiteral("..."));
  // After a removal the next character moves to i and the loop steps past it, so a doubled mark
  // keeps one: "A && &B..." gives "A & B".
  for (int i = 0; i < AText.size(); ++i)
    if (AText.at(i) == u'&') AText.remove(i, 1);
  return AText.trimmed();
}

// Hides the tool tip that Qt derives from the text: an action "&Open..." without a tool tip of its
// own reports "Open", which equals the derived text and so reads as empty. A tool tip set to those
// same words reads as empty too.
TQtProp ActionHintProp(QAction* AAction) {
  QPointer<QAction> a(AAction);
  return {"Hint",
          [a] {
            if (!a) return QString();
            QString auto_ = AutoToolTip(a->text().isEmpty() ? a->iconText() : a->text());
            return a->toolTip() == auto_ ? QString() : a->toolTip();
          },
          [a](const QString& v) {
            if (a) a->setToolTip(v);
          },
          nullptr};
}

// A string list over the texts of a widget's items.
template <class T>
TQtProp ItemsProp(const char* AName, T* AObject, std::function<QStringList(T*)> AGet,
                  std::function<void(T*, int, const QString&)> APut) {
  // AGet and APut are called with a live object only, so they need no null check.
  QPointer<T> o(AObject);
  return {AName, nullptr, nullptr, [o, AGet, APut] {
            return std::make_unique<TQtStrings>([o, AGet] { return o ? AGet(o) : QStringList(); },
                                                [o, APut](int i, const QString& v) {
                                                  if (o) APut(o, i, v);
                                                });
          }};
}

QList<QRadioButton*> RadioItems(const QGroupBox* AGroup) {
  return AGroup->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

bool IsRadioGroup(const QObject* AObject) {
  auto* g = qobject_cast<const QGroupBox*>(AObject);
  return g && !RadioItems(g).isEmpty();
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
// grandparent. The indexOf test turns away other children of that stack.
QTabWidget* TabOfPage(const QWidget* APage) {
  auto* stack = qobject_cast<QStackedWidget*>(APage->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  return tabs && tabs->indexOf(const_cast<QWidget*>(APage)) >= 0 ? tabs : nullptr;
}

TQtView FormView(QWidget* AForm) {
  return {AForm->metaObject()->className(),
          {StrProp("Caption", AForm, &QWidget::windowTitle, &QWidget::setWindowTitle), HintProp(AForm)}};
}

// The first matching test decides, so the order matters. Buttons, labels and group boxes come
// before TabOfPage and keep their own class even as a page, while an edit, list or tree that is
// itself a page becomes a TTabSheet. A test that depends on changeable state needs a bit in
// ViewKind as well.
TQtView ComponentView(QObject* AObject) {
  if (auto* a = qobject_cast<QAction*>(AObject))
    return {"TAction", {StrProp("Caption", a, &QAction::text, &QAction::setText), ActionHintProp(a)}};
  auto* w = qobject_cast<QWidget*>(AObject);
  if (!w) return {AObject->metaObject()->className(), {}};
  if (auto* m = qobject_cast<QMenu*>(w))
    return {"TMenuItem", {StrProp("Caption", m, &QMenu::title, &QMenu::setTitle), HintProp(m)}};
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    const char* cls = qobject_cast<QRadioButton*>(b) ? "TRadioButton"
                      : b->inherits("QCheckBox")     ? "TCheckBox"
                      : b->inherits("QToolButton")   ? "TSpeedButton"
                                                     : "TButton";
    return {cls, {StrProp("Caption", b, &QAbstractButton::text, &QAbstractButton::setText), HintProp(b)}};
  }
  if (auto* l = qobject_cast<QLabel*>(w))
    return {"TLabel", {StrProp("Caption", l, &QLabel::text, &QLabel::setText), HintProp(l)}};
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    TQtView v{"TGroupBox", {StrProp("Caption", g, &QGroupBox::title, &QGroupBox::setTitle), HintProp(g)}};
    if (IsRadioGroup(g)) {
      // The button texts become Items here, and Collect leaves the buttons out as components, so
      // that each text is offered once.
      v.m_sClassName = "TRadioGroup";
      v.m_aProps.push_back(ItemsProp<QGroupBox>(
          "Items", g,
          [](QGroupBox* x) {
            QStringList s;
            for (QRadioButton* r : RadioItems(x)) s << r->text();
            return s;
          },
          [](QGroupBox* x, int i, const QString& t) {
            auto items = RadioItems(x);
            if (i >= 0 && i < items.size()) items[i]->setText(t);
          }));
    }
    return v;
  }
  if (QTabWidget* tabs = TabOfPage(w)) {
    QPointer<QTabWidget> t(tabs);
    QPointer<QWidget> page(w);
    // Looked up on each call, since pages can be moved or taken out; -1 then makes reads empty and
    // drops writes.
    auto index = [t, page] { return t && page ? t->indexOf(page) : -1; };
    return {"TTabSheet",
            {{"Caption", [t, index] { return index() >= 0 ? t->tabText(index()) : QString(); },
              [t, index](const QString& s) {
                if (index() >= 0) t->setTabText(index(), s);
              },
              nullptr},
             {"Hint", [t, index] { return index() >= 0 ? t->tabToolTip(index()) : QString(); },
              [t, index](const QString& s) {
                if (index() >= 0) t->setTabToolTip(index(), s);
              },
              nullptr}}};
  }
  if (auto* tw = qobject_cast<QTabWidget*>(w)) return {"TPageControl", {HintProp(tw)}};
  if (auto* e = qobject_cast<QLineEdit*>(w))
    return {"TEdit",
            {HintProp(e), StrProp("Text", e, &QLineEdit::text, &QLineEdit::setText),
             StrProp("TextHint", e, &QLineEdit::placeholderText, &QLineEdit::setPlaceholderText)}};
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    TQtView v{"TComboBox",
              {HintProp(c), ItemsProp<QComboBox>(
                                "Items", c,
                                [](QComboBox* x) {
                                  QStringList s;
                                  for (int i = 0; i < x->count(); ++i) s << x->itemText(i);
                                  return s;
                                },
                                [](QComboBox* x, int i, const QString& t) { x->setItemText(i, t); })}};
    // setEditText works on an editable box only; in a fixed list the current text is one of Items.
    if (c->isEditable()) v.m_aProps.push_back(StrProp("Text", c, &QComboBox::currentText, &QComboBox::setEditText));
    v.m_aProps.push_back(StrProp("TextHint", c, &QComboBox::placeholderText, &QComboBox::setPlaceholderText));
    return v;
  }
  if (auto* lw = qobject_cast<QListWidget*>(w))
    return {"TListBox",
            {HintProp(lw), ItemsProp<QListWidget>(
                               "Items", lw,
                               [](QListWidget* x) {
                                 QStringList s;
                                 for (int i = 0; i < x->count(); ++i) s << x->item(i)->text();
                                 return s;
                               },
                               [](QListWidget* x, int i, const QString& t) {
                                 if (QListWidgetItem* it = x->item(i)) it->setText(t);
                               })}};
  if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
    return {"TMemo",
            {HintProp(pe),
             ItemsProp<QPlainTextEdit>(
                 "Lines", pe,
                 [](QPlainTextEdit* x) {
                   QString t = x->toPlainText();
                   // split would give one empty line for an empty text; the memo counts as having
                   // no lines then.
                   return t.isEmpty() ? QStringList() : t.split(u'\n');
                 },
                 [](QPlainTextEdit* x, int i, const QString& t) {
                   // Here an empty text does split into one line, so a write to index 0 fills an
                   // empty memo.
                   QStringList lines = x->toPlainText().split(u'\n');
                   if (i < 0 || i >= lines.size()) return;
                   lines[i] = t;
                   // Replaces the whole document, which also resets the undo history and the
                   // cursor. A new text with line breaks adds lines and shifts the later indexes.
                   x->setPlainText(lines.join(u'\n'));
                 }),
             StrProp("TextHint", pe, &QPlainTextEdit::placeholderText, &QPlainTextEdit::setPlaceholderText)}};
  if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    QPointer<QTreeWidget> t(tree);
    return {"TTreeView",
            {HintProp(tree),
             {"Columns", nullptr, nullptr,
              [t] {
                return std::make_unique<TQtCollection>(
                    [t] { return t ? t->columnCount() : 0; },
                    [t](int i) {
                      return TQtView{"TListColumn",
                                     {{"Caption", [t, i] { return t ? t->headerItem()->text(i) : QString(); },
                                       [t, i](const QString& s) {
                                         if (t) t->headerItem()->setText(i, s);
                                       },
                                       nullptr}}};
                    });
              }},
             {"Items", nullptr, nullptr, [t] { return std::make_unique<TQtTreeNodes>(t); }}}};
  }
  if (auto* sb = qobject_cast<QStatusBar*>(w)) {
    QPointer<QStatusBar> s(sb);
    auto panels = [s] { return s ? s->findChildren<QLabel*>(Qt::FindDirectChildrenOnly) : QList<QLabel*>(); };
    return {
        "TStatusBar",
        {HintProp(sb), {"Panels", nullptr, nullptr, [panels] {
                          return std::make_unique<TQtCollection>(
                              [panels] { return static_cast<int>(panels().size()); },
                              [panels](int i) {
                                // The view is tied to this label from now on, not to its position.
                                QLabel* l = panels().value(i);
                                return TQtView{"TStatusPanel", {StrProp("Text", l, &QLabel::text, &QLabel::setText)}};
                              });
                        }}}};
  }
  return {w->metaObject()->className(), {HintProp(w)}};
}

// The kind of view an object gets; a view is made again when it changes
// (a group box that gained radio buttons becomes a radio group).
int ViewKind(QObject* AObject) {
  auto* w = qobject_cast<QWidget*>(AObject);
  return (IsRadioGroup(AObject) ? 1 : 0) | (w && TabOfPage(w) ? 2 : 0) |
         (qobject_cast<QComboBox*>(AObject) && static_cast<QComboBox*>(AObject)->isEditable() ? 4 : 0);
}

// Children in creation order, as far as Qt keeps it; the pages of a stack in
// page order, since showing a page raises it to the end of the children.
QObjectList OrderedChildren(QObject* AParent) {
  QObjectList list = AParent->children();
  if (auto* stack = qobject_cast<QStackedWidget*>(AParent)) {
    QObjectList pages;
    for (int i = 0; i < stack->count(); ++i) pages << stack->widget(i);
    // Children that are not pages, such as the layout, follow in their old order: children B,
    // layout, A with the pages A, B give A, B, layout.
    for (QObject* c : list)
      if (!pages.contains(c)) pages << c;
    list = pages;
  }
  return list;
}

// Reports no components of its own, since the form lists the descendants of all levels in one flat
// list.
class TQtLangItem : public TQtPropObject<TLangComponent> {
public:
  TQtLangItem(QObject* AObject, int AKind)
      : TQtPropObject(ComponentView(AObject)), m_pObject(AObject), m_nKind(AKind) {}
  std::string Name() const override { return m_pObject ? m_pObject->objectName().toStdString() : std::string(); }
  int ComponentCount() const override { return 0; }
  TLangComponent* Components(int) override { return nullptr; }
  // m_pObject turns null when its object is deleted, so a new object at the same address does not
  // pass for the old one.
  bool Fits(QObject* AObject, int AKind) const { return m_pObject == AObject && m_nKind == AKind; }

private:
  QPointer<QObject> m_pObject;
  int m_nKind;
};

class TQtLangForm;

// Lives as a child of the form, so that the view dies with the form.
class TQtLangFormHolder : public QObject {
public:
  TQtLangFormHolder(QWidget* AForm);
  ~TQtLangFormHolder() override;
  TQtLangForm* View() const { return m_pView.get(); }

private:
  std::unique_ptr<TQtLangForm> m_pView;
};

class TQtLangForm : public TQtPropObject<TLangComponent> {
public:
  explicit TQtLangForm(QWidget* AForm) : TQtPropObject(FormView(AForm)), m_pForm(AForm) {}

  std::string Name() const override { return m_pForm ? m_pForm->objectName().toStdString() : std::string(); }

  // Rebuilds the list on each call, which is why a const method has to cast. A loop that calls it
  // in its condition still gets the same item for an object that stayed as it was.
  int ComponentCount() const override {
    const_cast<TQtLangForm*>(this)->Refresh();
    return static_cast<int>(m_aList.size());
  }

  TLangComponent* Components(int AIndex) override {
    // No rebuild while there is a list, so that the indexes hold still between two calls of
    // ComponentCount.
    if (m_aList.empty()) Refresh();
    return AIndex >= 0 && AIndex < static_cast<int>(m_aList.size()) ? m_aList[AIndex] : nullptr;
  }

private:
  // The list is cleared first because it borrows from m_aItems. Collect moves the items that still
  // fit into kept; the assignment then destroys the rest, and pointers to those that a caller got
  // earlier are no longer valid.
  void Refresh() {
    m_aList.clear();
    std::map<QObject*, std::unique_ptr<TQtLangItem>> kept;
    if (m_pForm) Collect(m_pForm, kept);
    m_aItems = std::move(kept);
  }

  // Goes depth first, each object before its children. An object that is not listed, such as an
  // unnamed panel, is still searched, which is how the pages in a tab widget's inner stack are
  // found.
  void Collect(QObject* AParent, std::map<QObject*, std::unique_ptr<TQtLangItem>>& VKept) {
    bool radioGroup = IsRadioGroup(AParent);
    for (QObject* c : OrderedChildren(AParent)) {
      // A dynamic_cast, as the holder has no Q_OBJECT macro for qobject_cast to work with.
      if (dynamic_cast<TQtLangFormHolder*>(c)) continue;
      auto* w = qobject_cast<QWidget*>(c);
      // The whole subtree is left out with it. A menu is a window too, yet it is let through so
      // that its title and children can be listed.
      if (w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;  // another form, or a popup
      bool part = (w || qobject_cast<QAction*>(c)) && !(radioGroup && qobject_cast<QRadioButton*>(c));
      QString name = c->objectName();
      if (part && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !name.startsWith(QLatin1String("_q_"))) {
        int kind = ViewKind(c);
        auto& item = VKept[c];
        auto old = m_aItems.find(c);
        if (old != m_aItems.end() && old->second->Fits(c, kind))
          item = std::move(old->second);
        else
          item = std::make_unique<TQtLangItem>(c, kind);
        m_aList.push_back(item.get());
      }
      Collect(c, VKept);
    }
  }

  QPointer<QWidget> m_pForm;
  std::map<QObject*, std::unique_ptr<TQtLangItem>> m_aItems;
  // Borrowed pointers in walking order; the map is ordered by address and cannot give the index.
  std::vector<TLangComponent*> m_aList;
};

// Defined down here, where TQtLangForm is complete: the unique_ptr needs that to make and delete
// it.
TQtLangFormHolder::TQtLangFormHolder(QWidget* AForm) : QObject(AForm), m_pView(std::make_unique<TQtLangForm>(AForm)) {}
TQtLangFormHolder::~TQtLangFormHolder() = default;

}  // namespace

// The same form gives the same view each time, as the holder is looked for among its children
// first. The pointer is borrowed and ends with the form.
TLangComponent* QtLangForm(QWidget* AForm) {
  if (!AForm) return nullptr;
  for (QObject* c : AForm->children())
    if (auto* h = dynamic_cast<TQtLangFormHolder*>(c)) return h->View();
  // No delete is needed: the form is the holder's parent and deletes it.
  return (new TQtLangFormHolder(AForm))->View();
}
